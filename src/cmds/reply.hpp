#pragma once
// The one answer of an invocation.
#include <memory>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/cmd_error.hpp"

namespace qn::cmds {

// Copies share one answer: the first resolve or reject goes out, later ones are dropped, and
// when the last copy goes without an answer the call is rejected with INTERNAL, so a path that
// forgets to answer cannot leave the page waiting for ever.
class Reply {
 public:
  explicit Reply(ReplySink sink);

  void resolve(nlohmann::ordered_json value) const;
  // A command failure: the record as a JSON value (its keys sorted: code, hint, message).
  void reject(const CmdError& error) const;
  // An argument failure or another rejection of the shell: a plain JSON string.
  void reject_text(std::string text) const;
  bool sent() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// INTERNAL "Background task exited unexpectedly" with the given hint.
CmdError background_task_error(std::string hint);

}  // namespace qn::cmds
