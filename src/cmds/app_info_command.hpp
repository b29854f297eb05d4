#pragma once
// app_info: what the interface needs to know about this process and machine at start.
#include "cmds/command_table.hpp"

namespace qn::cmds {

void app_info(const Invocation& call);

}  // namespace qn::cmds
