#pragma once
// The two scheduled-update commands: read and change the mode, interval and task.
#include "cmds/command_table.hpp"

namespace qn::cmds {

void get_auto_update(const Invocation& call);
void set_auto_update(const Invocation& call);

}  // namespace qn::cmds
