#pragma once
// How a headless run's result leaves the process: one line on standard output, one line in
// the diagnostic log and, when the caller asked for one, one JSON line in its log file.
#include <string>

#include <nlohmann/json.hpp>

#include "cmds/headless/outcome.hpp"
#include "core/cmd_error.hpp"
#include "platform/file.hpp"

namespace qn {
class App;
}

namespace qn::cmds {

// 2 for the failures that need the user or an administrator, 1 for every other.
int failure_exit_code(const CmdError& error);

// A failure as a run's outcome: {"error": {code, hint, message}} and "failed: [CODE] message hint".
CliOutcome failure_outcome(const CmdError& error);

// Delivers the outcome and returns the process exit code. A log file that cannot take its
// line turns the exit code into 1 and adds "log_error": "LOG_IO" to the printed value.
int deliver_outcome(App& app, CliOutcome outcome, bool json, platform::File* log_file);

// The value as it is printed with --json: compact, keys sorted, invalid UTF-8 replaced.
std::string compact_json(const nlohmann::json& value);

}  // namespace qn::cmds
