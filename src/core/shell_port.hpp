#pragma once
// What the core asks of the desktop shell: window requests, events to the page, the exit
// of the application and its event loop. Window requests are posted to the main thread's
// loop; the caller does not wait for them. Each reports whether it could be delivered.
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace qn {

class Shell {
 public:
  virtual ~Shell() = default;

  virtual bool has_window(std::string_view label) = 0;
  // Whether the window is shown on the screen now; false when that cannot be told.
  virtual bool is_window_visible(std::string_view /*label*/) { return false; }
  virtual bool show_window(std::string_view label) = 0;
  virtual bool unminimize_window(std::string_view label) = 0;
  virtual bool focus_window(std::string_view label) = 0;
  virtual bool set_window_title(std::string_view label, std::string_view title) = 0;
  // Sets the window's icon from the program's own resources.
  virtual bool set_window_icon(std::string_view label) = 0;

  // Sends an event with its payload to every listener of the application. The payload's
  // members reach the page in the order they stand in it: records keep their declared order,
  // and a sorted `nlohmann::json` converts with its keys sorted.
  virtual bool emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;

  // Asks the event loop to end with the code.
  virtual bool request_exit(int code) = 0;

  // Runs the event loop on the calling (main) thread until the application exits; the
  // result is the exit code.
  virtual int run_event_loop() = 0;
};

}  // namespace qn
