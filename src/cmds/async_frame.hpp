#pragma once
// The frame every asynchronous command shares: its task reads the arguments and makes the
// pre-checks, its body runs as one job on the blocking pool, and the reply follows the job.
#include <functional>

#include <nlohmann/json.hpp>

#include "cmds/reply.hpp"
#include "core/cmd_error.hpp"

namespace qn::cmds {

using Job = std::function<Result<nlohmann::ordered_json>()>;
using PostStep = std::function<Result<nlohmann::ordered_json>(nlohmann::ordered_json)>;

// Starts the command's task on the runtime's workers; returns at once.
void spawn_command_task(std::function<void()> task);

// Runs the body on the blocking pool and answers: the value (after the post-step, when there
// is one), the CmdError, or INTERNAL with the job's failure text when the job ends without a
// result.
void run_blocking_job(const Reply& reply, Job job, PostStep post = nullptr);

}  // namespace qn::cmds
