#pragma once
// A shell that records every request, for unit tests of what the core asks of the window.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/shell_port.hpp"

namespace qn::test {

class FakeShell : public Shell {
 public:
  explicit FakeShell(bool has_main = true) : has_main_(has_main) {}

  bool has_window(std::string_view label) override { return has_main_ && label == "main"; }
  // Whether the window reports itself visible once shown (a real shell's does; off by default).
  void set_shown_window_visible(bool visible) { shown_visible_ = visible; }
  bool is_window_visible(std::string_view label) override {
    std::lock_guard lock(mutex_);
    return shown_visible_ && has_window(label) && std::find(calls_.begin(), calls_.end(), "show") != calls_.end();
  }
  bool show_window(std::string_view label) override { return record("show", label); }
  bool unminimize_window(std::string_view label) override { return record("unminimize", label); }
  bool focus_window(std::string_view label) override { return record("focus", label); }
  bool set_window_title(std::string_view label, std::string_view title) override {
    return record("title:" + std::string(title), label);
  }
  bool set_window_icon(std::string_view label) override { return record("icon", label); }
  bool emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    return record("emit:" + std::string(event) + ":" + payload.dump(), "");
  }
  bool request_exit(int code) override { return record("exit:" + std::to_string(code), ""); }
  int run_event_loop() override { return 0; }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  bool record(std::string call, std::string_view label) {
    std::lock_guard lock(mutex_);
    if (!label.empty() && !has_window(label)) return false;
    calls_.push_back(std::move(call));
    return true;
  }

  bool has_main_;
  bool shown_visible_ = false;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace qn::test
