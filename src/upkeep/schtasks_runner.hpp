#pragma once
// Task Scheduler's command-line tool, started by its full path under SystemRoot.
#include <string>
#include <vector>

#include "core/cmd_error.hpp"
#include "platform/process.hpp"

namespace qn::upkeep {

// Both outputs and the exit code, unjudged; only a tool that cannot be started is an error
// (TASK_FAILED with the system's text).
Result<platform::ProcessOutput> run_schtasks(const std::vector<std::string>& args);

}  // namespace qn::upkeep
