#pragma once
// The commands that start, pause and discard a download of the package.
#include "cmds/command_table.hpp"

namespace qn::cmds {

void start_download(const Invocation& call);
void pause_download(const Invocation& call);
void discard_package(const Invocation& call);

}  // namespace qn::cmds
