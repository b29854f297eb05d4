#pragma once
// The headless runner: validates the command line, runs the headless command and delivers
// its result; returns the process exit code.
#include <string>
#include <vector>

#include "core/app.hpp"
#include "core/cli_command.hpp"
#include "core/cmd_error.hpp"

namespace qn::cmds {

int run_cli(App& app, const CliCommand& command, const std::vector<std::string>& args);

bool has_arg(const std::vector<std::string>& args, std::string_view text);

// 2 for the failures that need the user or an administrator, 1 for every other.
int failure_exit_code(const CmdError& error);

}  // namespace qn::cmds
