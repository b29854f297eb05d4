#pragma once
// The commands that verify, install and uninstall the package, hand an action over to an
// elevated copy, and report whether the installed app is current.
#include "cmds/command_table.hpp"

namespace qn::cmds {

void verify_package_cmd(const Invocation& call);
void install_package_cmd(const Invocation& call);
void restart_elevated_cmd(const Invocation& call);
void uninstall_package_cmd(const Invocation& call);
void check_update_cmd(const Invocation& call);

}  // namespace qn::cmds
