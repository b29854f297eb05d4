#pragma once
// What the silent update worker asks of the rest of the system, gathered so that tests run
// the worker's decisions against stand-ins and a recording sleeper.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/app_handle.hpp"
#include "core/cmd_error.hpp"
#include "install/app_processes.hpp"
#include "install/install_flow.hpp"
#include "install/update_status.hpp"

namespace qn::upkeep {

struct AutoUpdateServices {
  // The served app's installed version for this user (none: not installed).
  std::function<Result<std::optional<std::string>>()> registered_version;
  std::function<Result<install::UpdateStatus>(const std::optional<std::string>& installed)> check_update;
  std::function<void()> invalidate_source_caches;
  std::function<Result<void>()> check_sideload_policy;
  std::function<Result<std::filesystem::path>()> resolve_pkg_dir;
  std::function<bool(const std::filesystem::path&)> has_enough_space;
  // Prepares and runs the download of this machine's package (nothing when it is complete).
  std::function<Result<void>()> download_package;
  std::function<install::RunningState()> count_running_app;
  std::function<Result<install::FlowResult>(const std::string& newest)> install_update;
  std::function<Result<void>()> delete_update_task;
  // Runs the notification script; only a PowerShell that cannot start is an error.
  std::function<Result<void>(const std::string& script)> run_toast_script;
  // The waits of the run, one second each.
  std::function<void()> sleep_one_second;
  // Lets the shell close its windows and ends the process with exit code 0.
  std::function<void()> end_process;
};

AutoUpdateServices product_auto_update_services(App& app);

}  // namespace qn::upkeep
