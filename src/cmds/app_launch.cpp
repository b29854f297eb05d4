/*
 * Starts the app through Explorer and then watches the process list to learn whether it really
 * came up, because starting Explorer says nothing about the app itself. A failure to start
 * Explorer ends the launch at once; after that, the outcome depends on repeated scans limited to
 * the current session. The request and its outcome are written to the log.
 */
#include "cmds/app_launch.hpp"

#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/system_program.hpp"
#include "core/try.hpp"
#include "install/app_processes.hpp"
#include "platform/process.hpp"
#include "platform/process_snapshot.hpp"

namespace qn::cmds {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Text k_launch_failed{"无法启动 Quillon", "Unable to launch Quillon"};
constexpr Text k_launch_unconfirmed{"暂未确认 Quillon 已启动。请稍候，或从 Windows 开始菜单打开。",
                                    "Quillon may still be starting. Wait a moment or open it from the Windows Start menu."};
constexpr Text k_launch_unconfirmed_hint{"若仍无法打开，请回到安装助手检查当前用户的应用注册状态。",
                                         "If it still won\u2019t open, check the current user's app registration in the installer."};

// Both failures share one code and message, with the underlying error's text as the hint. Success
// means only that Explorer was started.
Result<void> start_explorer() {
  auto explorer = resolve_system_program("explorer.exe");
  if (!explorer) return std::unexpected(cmd_error_with_hint("LAUNCH_FAILED", pick(k_launch_failed), explorer.error().text));
  const platform::ProcessLaunch launch{*explorer, {fmt::format("shell:AppsFolder\\{}", k_served_app_user_model_id)}, {}};
  if (auto started = platform::start_detached(launch); !started) {
    return std::unexpected(cmd_error_with_hint("LAUNCH_FAILED", pick(k_launch_failed), started.error().text));
  }
  return {};
}

}  // namespace

bool confirm_app_process(const AppProcessScan& scan, const LaunchTimings& timings) {
  const auto deadline = Clock::now() + timings.deadline;
  // A miss clears the earlier hit, so hit, miss, hit does not confirm; a process that shows up
  // once and exits is not taken for a running app.
  bool previous_hit = false;
  for (;;) {
    const bool hit = scan();
    if (hit && previous_hit) return true;
    previous_hit = hit;
    const auto now = Clock::now();
    // Gives up when a full interval no longer fits: with the defaults and 200 ms left it returns
    // false instead of sleeping past the deadline. That allows at most 33 scans, at 0, 250 and so
    // on up to 8000 ms.
    if (now >= deadline || deadline - now < timings.interval) return false;
    std::this_thread::sleep_for(timings.interval);
  }
}

Result<void> launch_served_app(App& app, const LaunchTimings& timings) {
  QN_TRY(start_explorer());
  write_log_line(app, "[app] requested Quillon launch");
  if (const auto session = platform::current_session_id()) {
    // Only the running state is a hit; any other result of the scan counts as a miss.
    const auto scan = [session = *session] { return install::scan_app_processes(true, session) == install::RunningState::running; };
    if (confirm_app_process(scan, timings)) {
      write_log_line(app, "[app] confirmed Quillon process in current session");
      return {};
    }
  }
  write_log_line(app, "[app] LAUNCH_UNCONFIRMED in current session");
  return std::unexpected(
      cmd_error_with_hint("LAUNCH_UNCONFIRMED", pick(k_launch_unconfirmed), std::string(pick(k_launch_unconfirmed_hint))));
}

}  // namespace qn::cmds
