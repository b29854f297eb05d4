/*
 * Moves command work off the calling thread onto two pools and turns each job's outcome, including
 * a thrown exception, into an answer on its reply.
 */
#include "cmds/async_frame.hpp"

#include <nlohmann/json.hpp>

#include "cmds/task_runtime.hpp"

namespace qn::cmds {

void spawn_command_task(std::function<void()> task) {
  task_workers().post([task = std::move(task)] {
    try {
      task();
    } catch (...) {
      // The task's reply, dropped unanswered, rejects with INTERNAL.
    }
  });
}

void run_blocking_job(const Reply& reply, Job job, PostStep post) {
  // Reply, job and post-step are captured by value because the caller returns before the job runs.
  blocking_pool().post([reply, job = std::move(job), post = std::move(post)] {
    Result<nlohmann::ordered_json> outcome;
    try {
      outcome = job();
    } catch (const std::exception& failure) {
      reply.reject(background_task_error(failure.what()));
      return;
    } catch (...) {
      reply.reject(background_task_error("unknown failure"));
      return;
    }
    if (!outcome) {
      reply.reject(outcome.error());
      return;
    }
    // The post-step runs on the same pool thread, sees only a successful value, and can still turn
    // it into a failure.
    if (post) {
      try {
        outcome = post(std::move(*outcome));
      } catch (const std::exception& failure) {
        outcome = std::unexpected(background_task_error(failure.what()));
      }
      if (!outcome) {
        reply.reject(outcome.error());
        return;
      }
    }
    reply.resolve(std::move(*outcome));
  });
}

}  // namespace qn::cmds
