#pragma once
// The self-update hand-over script, ported: the same checks in the same order, the same
// messages and exit codes, acting on the simulated machine's files and real processes. Only
// the product's own text of the script is run; its data come from the environment.
#include <string_view>

#include "script_table.hpp"

namespace winsim::powershell {

ScriptReply run_update_handover(const ScriptCall& call);

// The hand-over script alone is started without an execution-policy argument.
bool is_update_handover_script(std::string_view script);

}  // namespace winsim::powershell
