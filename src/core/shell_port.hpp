#pragma once
// What the core asks of the desktop shell: window requests, events to the page, the exit
// of the application and its event loop. Window requests are posted to the main thread's
// loop; the caller does not wait for them. Each reports whether it could be delivered.
#include <string_view>

#include <nlohmann/json.hpp>

namespace qn {

class Shell {
 public:
  virtual ~Shell() = default;

  virtual bool has_window(std::string_view label) = 0;
  virtual bool show_window(std::string_view label) = 0;
  virtual bool unminimize_window(std::string_view label) = 0;
  virtual bool focus_window(std::string_view label) = 0;
  virtual bool set_window_title(std::string_view label, std::string_view title) = 0;
  // Sets the window's icon from the program's own resources.
  virtual bool set_window_icon(std::string_view label) = 0;

  // Sends an event with its payload to every listener of the application.
  virtual bool emit(std::string_view event, const nlohmann::json& payload) = 0;

  // The same for a payload whose members keep their declared order (progress steps, the
  // download-error record). A shell that hands the page JSON text overrides this to keep the
  // order; by default the members are passed on sorted.
  virtual bool emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) {
    return emit(event, nlohmann::json(payload));
  }

  // Asks the event loop to end with the code.
  virtual bool request_exit(int code) = 0;

  // Runs the event loop on the calling (main) thread until the application exits; the
  // result is the exit code.
  virtual int run_event_loop() = 0;
};

}  // namespace qn
