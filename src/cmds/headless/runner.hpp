#pragma once
// The headless runner: validates the command line, runs the headless command and delivers
// its result; returns the process exit code.
#include <string>
#include <vector>

#include "core/app_handle.hpp"
#include "startup/command_line.hpp"

namespace qn::cmds {

// One call per process, on the main thread, for every command but the version and the help
// (the start-up answers those itself). `args` are all arguments without the program path.
int run_cli(App& app, const startup::CliCommand& command, const std::vector<std::string>& args);

}  // namespace qn::cmds
