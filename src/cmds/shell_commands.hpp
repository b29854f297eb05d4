#pragma once
// Commands that reach into the desktop: launching the served app, opening the package folder
// or a web page, the pickers, and choosing the package folder and the local package.
#include "cmds/command_table.hpp"

namespace qn::cmds {

void launch_app(const Invocation& call);
void open_pkg_dir(const Invocation& call);
void set_pkg_dir(const Invocation& call);
void pick_pkg_dir(const Invocation& call);
void pick_local_msix(const Invocation& call);
void open_repo_url(const Invocation& call);
// Answered in the dispatcher.
void set_local_msix(const Invocation& call);

}  // namespace qn::cmds
