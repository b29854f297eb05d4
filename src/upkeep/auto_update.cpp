#include "upkeep/auto_update.hpp"

#include <compare>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/arch.hpp"
#include "core/history.hpp"
#include "core/log_writer.hpp"
#include "core/pending.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/versions.hpp"
#include "core/window_flags.hpp"
#include "upkeep/auto_outcome.hpp"
#include "upkeep/update_toast.hpp"

namespace qn::upkeep {
namespace {

using Kind = AutoUpdateOutcome::Kind;

constexpr int k_recheck_wait_seconds = 5;
constexpr int k_download_retry_wait_seconds = 30;

// The outcome and the version the history entry and the summary carry.
struct RunRecord {
  AutoUpdateOutcome outcome;
  std::optional<std::string> version;
};

AutoUpdateOutcome interrupted() { return AutoUpdateOutcome::deferred("INTERRUPTED"); }

bool is_mode_changed(App& app, std::string_view mode) {
  return main_window_shown() || read_auto_update_mode(app) != mode;
}

// x64 and x86_64 name one package file, arm64 and aarch64 the other.
std::optional<std::string_view> package_file_of(std::string_view arch) {
  if (arch == "x64" || arch == "x86_64") return "Quillon-x64.msix";
  if (arch == "arm64" || arch == "aarch64") return "Quillon-arm64.msix";
  return std::nullopt;
}

bool pending_for_this_machine(App& app) {
  const auto pending = read_pending(app, load_settings(app));
  if (!pending) return false;
  const auto file = package_file_of(pending->arch);
  return file && file == package_file_of(detect_cpu_arch());
}

std::optional<AutoUpdateOutcome> check_update_blockers(App& app, const AutoUpdateServices& services) {
  if (is_mode_changed(app, "auto")) return interrupted();
  if (read_local_msix(app) || pending_for_this_machine(app)) return AutoUpdateOutcome::deferred("PENDING_TASK");
  switch (services.count_running_app()) {
    case install::RunningState::running: return AutoUpdateOutcome::deferred("QUILLON_RUNNING");
    case install::RunningState::undetermined: return AutoUpdateOutcome::deferred("PROCESS_UNKNOWN");
    case install::RunningState::not_running: break;
  }
  return std::nullopt;
}

AutoUpdateOutcome failed_or_short_of_space(const CmdError& error) {
  if (error.code == "DISK_SPACE") return AutoUpdateOutcome::deferred("DISK_SPACE");
  return AutoUpdateOutcome::failed(error.code);
}

std::optional<AutoUpdateOutcome> check_preparations(const AutoUpdateServices& services) {
  if (auto policy = services.check_sideload_policy(); !policy) return failed_or_short_of_space(policy.error());
  auto dir = services.resolve_pkg_dir();
  if (!dir) return failed_or_short_of_space(dir.error());
  if (!services.has_enough_space(*dir)) return AutoUpdateOutcome::deferred("DISK_SPACE");
  return std::nullopt;
}

// Blockers, preparations and the download, with one more attempt after a network failure.
std::optional<AutoUpdateOutcome> fetch_package(App& app, const AutoUpdateServices& services) {
  for (int attempt = 0;; ++attempt) {
    if (auto blocked = check_update_blockers(app, services)) return blocked;
    if (auto unprepared = check_preparations(services)) return unprepared;
    auto downloaded = services.download_package();
    if (downloaded) return std::nullopt;
    if (downloaded.error().code != "NETWORK_ERROR" || attempt > 0) return AutoUpdateOutcome::failed(downloaded.error().code);
    if (!wait_mode_unchanged(app, services, "auto", k_download_retry_wait_seconds)) return interrupted();
  }
}

AutoUpdateOutcome outcome_of_install_failure(const std::string& code) {
  if (code == "0x80073D06") return AutoUpdateOutcome::deferred("REGISTRATION_CHANGED");
  if (code == "INTERRUPTED" || code == "QUILLON_RUNNING" || code == "REGISTRATION_CHANGED" ||
      code == "PACKAGE_VERSION_CHANGED") {
    return AutoUpdateOutcome::deferred(code);
  }
  return AutoUpdateOutcome::failed(code);
}

AutoUpdateOutcome run_silent_update(App& app, const AutoUpdateServices& services, const std::string& newest) {
  if (auto stopped = fetch_package(app, services)) return *stopped;
  if (auto blocked = check_update_blockers(app, services)) return *blocked;
  auto flow = services.install_update(newest);
  if (!flow) return outcome_of_install_failure(flow.error().code);
  if (compare_versions(flow->version, newest) != std::strong_ordering::equal) {
    return AutoUpdateOutcome::failed("INSTALL_UNCONFIRMED");
  }
  return AutoUpdateOutcome::of(flow->already_current ? Kind::current : Kind::installed);
}

Result<install::UpdateStatus> query_update_status(const AutoUpdateServices& services) {
  auto installed = services.registered_version();
  if (!installed) return std::unexpected(installed.error());
  return services.check_update(*installed);
}

RunRecord decide_outcome(App& app, const AutoUpdateServices& services, const std::string& mode) {
  if (main_window_shown() || read_auto_update_mode(app) != mode) return {interrupted(), std::nullopt};
  auto status = query_update_status(services);
  if (!status) return {AutoUpdateOutcome::failed(status.error().code), std::nullopt};
  if (status->installed && !status->remote_confirmed) {
    if (!wait_mode_unchanged(app, services, mode, k_recheck_wait_seconds)) return {interrupted(), std::nullopt};
    services.invalidate_source_caches();
    status = query_update_status(services);
    if (!status) return {AutoUpdateOutcome::failed(status.error().code), std::nullopt};
  }
  if (!status->installed) return {AutoUpdateOutcome::of(Kind::absent), std::nullopt};
  if (!status->remote_confirmed) return {AutoUpdateOutcome::of(Kind::unknown), std::nullopt};
  if (!status->has_update) return {AutoUpdateOutcome::of(Kind::current), status->installed_version};
  const std::optional<std::string> newest = status->latest_version;
  if (is_mode_changed(app, mode)) return {interrupted(), newest};
  if (mode == "notify" || !status->installed_version || !newest) return {AutoUpdateOutcome::of(Kind::available), newest};
  if (compare_versions(*newest, *status->installed_version) != std::strong_ordering::greater) {
    return {AutoUpdateOutcome::of(Kind::unknown), newest};
  }
  return {run_silent_update(app, services, *newest), newest};
}

void show_update_notification(App& app, const AutoUpdateServices& services, const std::optional<std::string>& version) {
  auto shown = services.run_toast_script(update_toast_script(update_toast_document(version)));
  if (!shown) write_log_line(app, "[auto] toast skipped: " + display_cmd_error(shown.error()));
}

}  // namespace

bool wait_mode_unchanged(App& app, const AutoUpdateServices& services, std::string_view mode, int seconds) {
  for (int i = 0; i < seconds; ++i) {
    if (is_mode_changed(app, mode)) return false;
    services.sleep_one_second();
  }
  return !is_mode_changed(app, mode);
}

void finish_auto_run(App& app, const AutoUpdateServices& services, std::string_view text) {
  write_log_line(app, "[auto] " + std::string(text));
  if (finish_auto_run_and_decide_exit()) {
    services.end_process();
    return;
  }
  if (Shell* shell = app.shell()) shell->emit("auto-update-show", nlohmann::ordered_json::object());
}

void run_auto_update_with(App& app, const AutoUpdateServices& services) {
  const std::string mode = read_auto_update_mode(app);
  write_log_line(app, "[auto] triggered, mode=" + mode);
  if (mode == "off") {
    if (auto deleted = services.delete_update_task(); !deleted) {
      write_log_line(app, "[auto] task cleanup failed: " + display_cmd_error(deleted.error()));
    }
    finish_auto_run(app, services, "disabled");
    return;
  }
  const RunRecord run = decide_outcome(app, services, mode);
  record_history(app, "scheduled", outcome_history_status(run.outcome), run.version, outcome_history_code(run.outcome));
  if (run.outcome.kind == Kind::installed) show_update_notification(app, services, run.version);
  const std::string summary = run_summary(run.outcome, run.version);
  if (!outcome_needs_user(run.outcome)) {
    finish_auto_run(app, services, summary);
    return;
  }
  write_log_line(app, "[auto] " + summary);
  set_auto_run_active(false);
  show_window_for_update(app);
}

void run_auto_update(App& app) {
  try {
    run_auto_update_with(app, product_auto_update_services(app));
  } catch (...) {
    // Whatever broke, the user must not be left with a hidden window and a live process.
    write_log_line(app, "[auto] the update run failed unexpectedly; showing the window");
    set_auto_run_active(false);
    show_window_for_update(app);
  }
}

}  // namespace qn::upkeep
