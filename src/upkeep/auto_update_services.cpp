/*
 * Binds each step of the silent update run to the real system: package queries, download,
 * installation, PowerShell, sleeping and exit. The lambdas hold `app` by reference, so it must
 * outlive the returned services and every copy of them.
 */
#include "upkeep/auto_update_services.hpp"

#include <chrono>
#include <thread>

#include "core/arch.hpp"
#include "core/pkg_dir.hpp"
#include "core/powershell_runner.hpp"
#include "core/try.hpp"
#include "diagnostics/free_space_rules.hpp"
#include "download/prepare_download.hpp"
#include "download/run_download.hpp"
#include "install/appmodel_repository.hpp"
#include "install/appx_policy.hpp"
#include "install/registration_query.hpp"
#include "install/update_check.hpp"
#include "platform/console.hpp"
#include "sources/source_resolution.hpp"
#include "upkeep/update_task.hpp"

namespace qn::upkeep {
namespace {

// A scan that settles the question is final: `newest` gives its version and `absent` gives a
// success with no value. Any other kind falls back to the registration query, which is the only
// source of an error here.
Result<std::optional<std::string>> registered_version() {
  const install::RepositoryScan scan = install::scan_appmodel_repository();
  if (scan.kind == install::RepositoryScan::Kind::newest) return std::optional<std::string>(scan.version);
  if (scan.kind == install::RepositoryScan::Kind::absent) return std::optional<std::string>();
  return install::query_registration();
}

// The job is moved into the download and cannot be used afterwards. A complete job returns before
// that, so no transfer starts.
Result<void> download_package(App& app) {
  auto job = QN_TRY(download::prepare_download(app, detect_cpu_arch()));
  if (job.complete) return {};
  QN_TRY(download::run_download(std::move(job)));
  return {};
}

// The shell is asked first so that it can close its windows. Without a shell, or when it declines,
// the process ends directly, also with code 0.
void end_process(App& app) {
  Shell* shell = app.shell();
  if (shell == nullptr || !shell->request_exit(0)) platform::exit_process(0);
}

}  // namespace

AutoUpdateServices product_auto_update_services(App& app) {
  AutoUpdateServices services;
  services.registered_version = registered_version;
  services.check_update = [&app](const std::optional<std::string>& installed) { return install::check_app_update(app, installed); };
  services.invalidate_source_caches = [] { sources::invalidate_arch_caches(detect_cpu_arch()); };
  services.check_sideload_policy = install::check_sideload_policy;
  services.resolve_pkg_dir = [&app] { return resolve_pkg_dir(app); };
  services.has_enough_space = [](const std::filesystem::path& dir) { return diagnostics::has_enough_space(dir); };
  services.download_package = [&app] { return download_package(app); };
  services.count_running_app = install::count_running_app;
  // The newest version travels inside the intent, which marks the installation as an automatic
  // update; permissions stay at their defaults.
  services.install_update = [&app](const std::string& newest) {
    return install::install_package_flow(app, install::InstallPermissions{}, install::InstallScope::user, install::InstallIntent::automatic_update(newest));
  };
  services.delete_update_task = delete_update_task;
  services.run_toast_script = [](const std::string& script) -> Result<void> {
    QN_TRY(run_powershell(script));
    return {};
  };
  services.sleep_one_second = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
  services.end_process = [&app] { end_process(app); };
  return services;
}

}  // namespace qn::upkeep
