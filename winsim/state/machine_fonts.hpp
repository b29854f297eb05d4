#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace winsim {

// The simulated machine's font configuration: the Windows interface fonts that pages ask for
// by name, mapped to fonts this machine has.
std::filesystem::path fonts_config_path(const std::filesystem::path& machine);
std::expected<void, std::string> write_machine_fonts(const std::filesystem::path& machine);

}  // namespace winsim
