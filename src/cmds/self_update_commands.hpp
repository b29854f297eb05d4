#pragma once
// The assistant's own update: the release check and the verified hand-over.
#include "cmds/command_table.hpp"

namespace qn::cmds {

void check_self_update_cmd(const Invocation& call);
void update_installer_cmd(const Invocation& call);

}  // namespace qn::cmds
