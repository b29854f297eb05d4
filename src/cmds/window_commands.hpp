#pragma once
// Commands about the window and the process, answered in the dispatcher.
#include "cmds/command_table.hpp"

namespace qn::cmds {

void exit_app(const Invocation& call);
void show_window(const Invocation& call);
void take_resume_action(const Invocation& call);

}  // namespace qn::cmds
