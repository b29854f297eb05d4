#pragma once
// A shell without a screen: window requests and events become output lines, and a script
// can wait for the events.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/shell_port.hpp"

namespace qn::invoke {

class InvokeShell : public Shell {
 public:
  bool has_window(std::string_view label) override { return label == "main"; }
  bool show_window(std::string_view label) override { return window_call("show", label); }
  bool unminimize_window(std::string_view label) override { return window_call("unminimize", label); }
  bool focus_window(std::string_view label) override { return window_call("focus", label); }
  bool set_window_title(std::string_view label, std::string_view title) override;
  bool set_window_icon(std::string_view label) override { return window_call("icon", label); }
  bool emit(std::string_view event, const nlohmann::ordered_json& payload) override;
  bool request_exit(int code) override;
  int run_event_loop() override { return 0; }

  // Waits for the next event with one of the names that came after the last one waited for;
  // false when none arrives in time.
  bool wait_for_event(const std::vector<std::string>& names, std::chrono::milliseconds timeout);

 private:
  bool window_call(std::string_view call, std::string_view label);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> events_;
  std::size_t next_unseen_ = 0;
};

}  // namespace qn::invoke
