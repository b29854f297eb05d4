#pragma once
// The command line of a headless run: the options each run accepts, the rules that combine
// them, and the few lookups the runs make in it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cmd_error.hpp"
#include "install/install_flow.hpp"
#include "startup/command_line.hpp"

namespace qn::cmds {

// True when some argument is exactly `text`.
bool has_arg(const std::vector<std::string>& args, std::string_view text);

// The text after the first argument that begins with "--arch=".
std::optional<std::string> find_arch_arg(const std::vector<std::string>& args);

// Checks every argument against the run's option set and the combination rules, in their
// order, and reports the first problem as BAD_ARGS; the result is the --scope= value.
Result<install::InstallScope> check_cli_args(const startup::CliCommand& command, const std::vector<std::string>& args);

// "default", "user", "machine".
std::string_view install_scope_text(install::InstallScope scope);

}  // namespace qn::cmds
