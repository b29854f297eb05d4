#pragma once
// The environment a new logon of a simulated user gets, as Windows builds it for an elevated
// start: the machine's own variables (`environment.json`, names to texts, written by `winsim
// init` with the machine's PATH), then the folders of the machine and of the user's profile,
// which always win. Nothing comes from the process that asks, except the display of the
// session the new process shows its windows on.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace winsim {

// The machine's PATH of a fresh machine: its Windows folders, then this host's own programs.
std::string default_machine_path(const std::filesystem::path& machine);

// "NAME=value" entries; a variable of environment.json that is not a text is an error.
std::expected<std::vector<std::string>, std::string> logon_environment(const std::filesystem::path& machine,
                                                                       std::string_view user);

}  // namespace winsim
