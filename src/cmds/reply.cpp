/*
 * Carries a command's answer to its sink at most once. Copies of a reply share one State:
 * whichever caller first flips its flag delivers, and the State's destructor tests the same flag
 * before sending the fallback rejection.
 */
#include "cmds/reply.hpp"

#include <atomic>

#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"

namespace qn::cmds {

struct Reply::State {
  explicit State(ReplySink s) : sink(std::move(s)) {}
  ~State() {
    if (!sent.exchange(true)) {
      deliver(false, cmd_error_to_json(background_task_error("the command ended without an answer")));
    }
  }
  void deliver(bool ok, nlohmann::ordered_json value) {
    // Delivery also runs from the destructor, where an escaping exception would end the process,
    // so whatever the sink throws stops here.
    try {
      if (sink) sink(ok, std::move(value));
    } catch (...) {
      // The page is gone or its channel failed; there is nobody left to tell.
    }
  }

  ReplySink sink;
  std::atomic<bool> sent{false};
};

Reply::Reply(ReplySink sink) : state_(std::make_shared<State>(std::move(sink))) {}

void Reply::resolve(nlohmann::ordered_json value) const {
  // exchange returns the old value, so of two racing threads only one reads false and delivers; a
  // separate load and store could let both through.
  if (!state_->sent.exchange(true)) state_->deliver(true, std::move(value));
}

void Reply::reject(const CmdError& error) const {
  if (!state_->sent.exchange(true)) state_->deliver(false, cmd_error_to_json(error));
}

void Reply::reject_text(std::string text) const {
  if (!state_->sent.exchange(true)) state_->deliver(false, nlohmann::ordered_json(std::move(text)));
}

bool Reply::sent() const { return state_->sent.load(); }

CmdError background_task_error(std::string hint) {
  return cmd_error_with_hint("INTERNAL", pick({"后台任务异常退出", "Background task exited unexpectedly"}), std::move(hint));
}

}  // namespace qn::cmds
