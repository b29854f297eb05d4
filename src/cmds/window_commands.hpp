#pragma once
// Commands about the window and the process, answered in the dispatcher.
#include "cmds/command_table.hpp"

namespace qn::cmds {

// Asks the window's loop to end the process with 0; false when the request could not be posted
// (the caller then ends the process itself, once its answer is out).
bool end_process_soon(App& app);

void exit_app(const Invocation& call);
void show_window(const Invocation& call);
void take_resume_action(const Invocation& call);

}  // namespace qn::cmds
