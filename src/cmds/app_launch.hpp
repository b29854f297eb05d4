#pragma once
// Starting the served app from its Start-menu entry and confirming that it runs.
#include <chrono>
#include <functional>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::cmds {

inline constexpr std::string_view k_served_app_user_model_id = "Ostrel.Pavik_7h3mwtk5r9fe1!App";

struct LaunchTimings {
  std::chrono::milliseconds deadline{8000};
  std::chrono::milliseconds interval{250};
};

// One look for a process of the app in the current session; a failed look is a miss.
using AppProcessScan = std::function<bool()>;

// Scans at once and then every interval until two scans in a row find the app, or until less
// than one interval is left before the deadline. True when confirmed.
bool confirm_app_process(const AppProcessScan& scan, const LaunchTimings& timings);

// Starts explorer.exe with "shell:AppsFolder\<app id>" (not awaited), then confirms the app in
// this logon session: LAUNCH_FAILED when Explorer cannot be started, LAUNCH_UNCONFIRMED when
// no process is confirmed (at once when the session cannot be read).
Result<void> launch_served_app(App& app, const LaunchTimings& timings = {});

}  // namespace qn::cmds
