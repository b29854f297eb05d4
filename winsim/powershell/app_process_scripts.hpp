#pragma once
// The product's scripts about the served app's processes: counting them and stopping them,
// both by a -like pattern on the image path of Get-Process.
#include <string_view>

#include "script_table.hpp"

namespace winsim::powershell {

inline constexpr std::string_view k_count_app_processes_marker = "@(Get-Process ";
inline constexpr std::string_view k_stop_app_processes_marker = "Stop-Process -Force";

// Prints how many processes of processes.json have a readable path that matches.
ScriptReply count_app_processes(const ScriptCall& call);

// Ends the matching processes; a protected one stops the script as Stop-Process fails.
ScriptReply stop_app_processes(const ScriptCall& call);

}  // namespace winsim::powershell
