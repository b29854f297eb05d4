#pragma once
// The maintenance tools command of the settings dialog.
#include "cmds/command_table.hpp"

namespace qn::cmds {

void tools_action_cmd(const Invocation& call);

}  // namespace qn::cmds
