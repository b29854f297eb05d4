#pragma once
// The scheduled-update scripts: the current user's security identifier, and the removal of
// the task an older naming scheme left, which acts on the machine's task library.
#include <string_view>

#include "script_table.hpp"

namespace winsim::powershell {

inline constexpr std::string_view k_user_sid_marker = "[System.Security.Principal.WindowsIdentity]::GetCurrent().User.Value";
inline constexpr std::string_view k_legacy_task_marker = "| Unregister-ScheduledTask -Confirm:$false";

// The identifier is the machine's fact `sid` when it is a text (`winsim set sid ...` makes a
// broken one for a test), else the simulated user's default.
ScriptReply print_user_sid(const ScriptCall& call);

// Removes the task named by the script only when it has one action and that action runs the
// per-user copy under this process's LOCALAPPDATA (compared as PowerShell's -eq compares, ignoring
// case; \ and / both separate on this machine).
ScriptReply remove_legacy_task(const ScriptCall& call);

}  // namespace winsim::powershell
