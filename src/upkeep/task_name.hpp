#pragma once
// The per-user name of the scheduled update task: the fixed name, a blank and the user's SID.
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn::upkeep {

inline constexpr std::string_view k_task_base_name = "Quillon Installer AutoUpdate";
inline constexpr std::string_view k_sid_script = "[System.Security.Principal.WindowsIdentity]::GetCurrent().User.Value";

// "S-1-" followed only by decimal digits and hyphens.
bool is_security_identifier(std::string_view text);

std::string init_task_name(std::string_view sid);

// Asks PowerShell once per process; only a valid answer is kept, so a failed query is asked
// again next time.
Result<std::string> resolve_task_name();

// Tests only: the name is forgotten, as at the start of the process.
void forget_task_name_for_tests();

}  // namespace qn::upkeep
