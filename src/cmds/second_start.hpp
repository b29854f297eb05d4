#pragma once
#include <string>
#include <vector>

#include "core/app_handle.hpp"

namespace qn::cmds {

// A second start of the wizard handed its arguments over: bring the window to the front,
// unless the second start asked for a headless action or an automatic run.
void on_second_instance(App& app, std::vector<std::string> args, std::string cwd);

}  // namespace qn::cmds
