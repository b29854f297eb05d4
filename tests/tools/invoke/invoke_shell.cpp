/*
 * Turns shell requests into JSON lines and keeps the name of each emitted event for scripts to
 * wait on. emit() appends to a list under the mutex and wakes waiters; wait_for_event() walks that
 * list with a cursor that only moves forward.
 */
#include "invoke/invoke_shell.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "invoke/output.hpp"

namespace qn::invoke {

bool InvokeShell::window_call(std::string_view call, std::string_view label) {
  // An unknown label prints nothing and reports failure.
  if (!has_window(label)) return false;
  nlohmann::ordered_json line;
  line["window"] = call;
  line["label"] = label;
  print_line(line);
  return true;
}

bool InvokeShell::set_window_title(std::string_view label, std::string_view title) {
  if (!has_window(label)) return false;
  nlohmann::ordered_json line;
  line["window"] = "title";
  line["label"] = label;
  line["title"] = title;
  print_line(line);
  return true;
}

bool InvokeShell::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  nlohmann::ordered_json line;
  line["event"] = event;
  line["payload"] = payload;
  // Printed under the lock so that a script never sees an event it waited for before its line.
  std::lock_guard lock(mutex_);
  print_line(line);
  events_.emplace_back(event);
  arrived_.notify_all();
  return true;
}

bool InvokeShell::request_exit(int code) {
  nlohmann::ordered_json line;
  line["exit"] = code;
  print_line(line);
  return true;
}

bool InvokeShell::wait_for_event(const std::vector<std::string>& names, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Events passed over are used up too. After a, b, c, waiting for b leaves the cursor at c, so
    // a later wait for a needs a new a.
    for (; next_unseen_ < events_.size(); ++next_unseen_) {
      if (std::ranges::find(names, events_[next_unseen_]) != names.end()) {
        ++next_unseen_;
        return true;
      }
    }
    // An event may arrive just as the deadline passes. Unseen entries therefore get one more scan
    // before the wait gives up.
    if (arrived_.wait_until(lock, deadline) == std::cv_status::timeout && next_unseen_ == events_.size()) return false;
  }
}

}  // namespace qn::invoke
