/*
 * Stands in for the real shell: window and exit requests answer false, the event loop returns 0 at
 * once, and only emit does any work. It turns the payload into text and appends it under a mutex,
 * so events may come from several threads while a test reads.
 */
#pragma once
// A shell that records the events a download emits, with their payloads as JSON text in the
// order the engine wrote them.
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/shell_port.hpp"

namespace qn::test {

struct EmittedEvent {
  std::string name;
  std::string payload;
};

class RecordingShell : public Shell {
 public:
  bool has_window(std::string_view) override { return false; }
  bool show_window(std::string_view) override { return false; }
  bool unminimize_window(std::string_view) override { return false; }
  bool focus_window(std::string_view) override { return false; }
  bool set_window_title(std::string_view, std::string_view) override { return false; }
  bool set_window_icon(std::string_view) override { return false; }
  bool emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    return record(event, payload.dump());
  }
  bool request_exit(int) override { return false; }
  int run_event_loop() override { return 0; }

  // Hands out a copy, so a test can walk through it without the lock while more events arrive.
  std::vector<EmittedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Must not take the mutex itself: events() locks it, and a std::mutex cannot be locked twice by
  // one thread.
  std::vector<std::string> payloads_of(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& event : events()) {
      if (event.name == name) found.push_back(event.payload);
    }
    return found;
  }

 private:
  bool record(std::string_view event, std::string payload) {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), std::move(payload)});
    return true;
  }

  mutable std::mutex mutex_;
  std::vector<EmittedEvent> events_;
};

}  // namespace qn::test
