#pragma once
// Starting a second, elevated copy of the assistant through the UAC prompt, which carries on
// the action this copy could not finish without administrator rights.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/cmd_error.hpp"

namespace qn::install {

// ERROR_CANCELLED: what the script exits with when the prompt was refused or the start failed.
inline constexpr std::uint32_t k_elevation_cancelled_exit = 1223;

// The PowerShell script that starts the program elevated and returns without waiting for it;
// both texts go in single-quoted.
std::string elevation_script(const std::filesystem::path& program, std::string_view argument_line);

// Starts this program's own executable elevated with the arguments, each passed whole.
// Blocks while the UAC prompt is open. ELEVATE_FAILED, UAC_CANCELLED or PS_FAILED.
Result<void> relaunch_elevated(const std::vector<std::string>& args);

namespace detail {
// The same for a given program; tests start something harmless in place of themselves.
Result<void> relaunch_program_elevated(const std::filesystem::path& program, const std::vector<std::string>& args);
}  // namespace detail

}  // namespace qn::install
