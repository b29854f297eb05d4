#pragma once
// Commands about settings and the package choice, answered in the dispatcher.
#include "cmds/command_table.hpp"

namespace qn::cmds {

void set_keep_msix(const Invocation& call);
void set_self_update_check(const Invocation& call);
void clear_local_msix(const Invocation& call);
void set_language(const Invocation& call);
void get_pkg_dir(const Invocation& call);

}  // namespace qn::cmds
