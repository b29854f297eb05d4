#pragma once
// The winsim subcommands that change the machine's state files beyond its facts and registry
// values: faults, packages, processes, services, drives, raw registry data and single JSON
// members.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace winsim {

// The outcome of the subcommand, or nothing when `args` is not one of these subcommands.
std::optional<std::expected<void, std::string>> run_state_command(const std::filesystem::path& root,
                                                                  const std::vector<std::string>& args);

}  // namespace winsim
