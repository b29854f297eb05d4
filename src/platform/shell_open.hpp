#pragma once
// Handing a link or folder to the program the user's desktop opens it with.
#include <cstdint>
#include <string_view>

namespace qn::platform {

// ShellExecuteW's reading of its result: above 32 the shell took the target.
inline constexpr std::intptr_t k_shell_open_started = 42;
inline constexpr std::intptr_t k_shell_open_not_found = 2;      // SE_ERR_FNF
inline constexpr std::intptr_t k_shell_open_access_denied = 5;  // SE_ERR_ACCESSDENIED

// Opens the target with verb "open", no parameters, no working folder and SW_SHOWNORMAL, and
// returns what ShellExecuteW returns: a value above 32 on success, else its failure code.
// The target is an absolute path or a full URL, never something that reads as an option.
std::intptr_t shell_open(std::string_view target);

// Opens a folder in the file manager: ShellExecuteW with the verb "explore", no owner window,
// parameters or working folder, and SW_SHOWNORMAL; the result reads as shell_open's.
std::intptr_t shell_explore(std::string_view folder);

}  // namespace qn::platform
