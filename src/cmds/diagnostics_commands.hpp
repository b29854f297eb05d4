#pragma once
// The commands that check the machine and show the diagnostic log.
#include "cmds/command_table.hpp"

namespace qn::cmds {

void check_env(const Invocation& call);
void get_last_log(const Invocation& call);

}  // namespace qn::cmds
