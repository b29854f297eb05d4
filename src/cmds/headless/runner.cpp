/*
 * Takes a parsed headless command and its arguments to a process exit code. run_cli opens the
 * optional log first; checked_run then validates the arguments, takes the instance mutex where the
 * command needs it and dispatches to the matching run. Errors and exceptions from the run end in
 * one Result, which run_cli turns into an outcome and hands to deliver_outcome. A log that cannot
 * be opened is different: it prints a fixed line and skips both the run and the delivery.
 */
#include "cmds/headless/runner.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmds/headless/args.hpp"
#include "cmds/headless/check.hpp"
#include "cmds/headless/delivery.hpp"
#include "cmds/headless/diagnose.hpp"
#include "cmds/headless/download.hpp"
#include "cmds/headless/log_file.hpp"
#include "cmds/headless/silent_install.hpp"
#include "cmds/reply.hpp"
#include "core/try.hpp"
#include "download/download_state.hpp"
#include "platform/console.hpp"
#include "platform/named_objects.hpp"
#include "startup/start_installer.hpp"

namespace qn::cmds {
namespace {

// The runs that touch the package cache share the wizard's instance name, so that neither
// the wizard nor a second such run works on the cache beside them.
bool takes_instance_name(const startup::CliCommand& command) {
  return std::holds_alternative<startup::DownloadOnly>(command) || std::holds_alternative<startup::SilentInstall>(command);
}

Result<std::unique_ptr<platform::NamedMutex>> take_instance_name() {
  auto opened = platform::open_named_mutex(startup::instance_mutex_name());
  // Only a mutex that this process created counts. Every other outcome, like a failure to open,
  // gives the busy error at once, without waiting for the holder.
  if (!opened || opened->outcome != platform::MutexOutcome::created) return std::unexpected(download::busy_error());
  return std::move(opened->mutex);
}

Result<CliOutcome> start_run(App& app, const startup::CliCommand& command, install::InstallScope scope, const std::vector<std::string>& args) {
  // There is no catch-all overload, so a new alternative in CliCommand does not compile until it
  // has a run here.
  struct Runs {
    App& app;
    install::InstallScope scope;
    const std::vector<std::string>& args;
    Result<CliOutcome> operator()(const startup::Check&) const { return run_check(app); }
    Result<CliOutcome> operator()(const startup::Diagnose&) const { return run_diagnose(app); }
    Result<CliOutcome> operator()(const startup::DownloadOnly&) const { return run_download_or_export(app, args); }
    Result<CliOutcome> operator()(const startup::SilentInstall& silent) const {
      return run_silent_install(app, scope, silent.force_close, args);
    }
    Result<CliOutcome> operator()(const startup::MissingCommand&) const {
      return std::unexpected(new_cmd_error("BAD_ARGS", "Invalid arguments", "Specify a command. Use --install with --silent"));
    }
  };
  return std::visit(Runs{app, scope, args}, command);
}

// The checks and the run; the first failure is the outcome.
Result<CliOutcome> checked_run(App& app, const startup::CliCommand& command, const std::vector<std::string>& args) {
  // Checked before the mutex is taken, so wrong arguments are reported as such even while another
  // run holds the name.
  auto scope = QN_TRY(check_cli_args(command, args));
  // Declared outside the if so that the mutex lives until this function returns; inside the block
  // it would be released before the run began.
  std::unique_ptr<platform::NamedMutex> instance;
  if (takes_instance_name(command)) {
    auto taken = QN_TRY(take_instance_name());
    instance = std::move(taken);
  }
  try {
    return start_run(app, command, scope, args);  // the name is released as soon as the run returns
  } catch (const std::exception& error) {
    // Made into an error so that a thrown failure still goes through delivery and can reach the
    // log.
    return std::unexpected(background_task_error(error.what()));
  } catch (...) {
    return std::unexpected(background_task_error("unknown failure"));
  }
}

}  // namespace

int run_cli(App& app, const startup::CliCommand& command, const std::vector<std::string>& args) {
  platform::attach_parent_console();
  const bool json = has_arg(args, "--json");

  // Opened before anything is checked, so that every refusal after this point reaches it.
  std::optional<platform::File> log_file;
  // A bare "--log-file=" gives an empty value, which still counts as a request: the name rule
  // refuses it and the process ends with exit code 1.
  if (const auto path = find_log_file_arg(args)) {
    auto opened = open_cli_log_file(*path);
    if (!opened) {
      platform::write_stdout(k_log_file_failure_line);
      return k_log_file_failure_exit_code;
    }
    log_file.emplace(std::move(*opened));
  }

  auto outcome = checked_run(app, command, args);
  // The pointer refers to the local log_file and is valid only during this call; null means that
  // no log was asked for.
  return deliver_outcome(app, outcome ? std::move(*outcome) : failure_outcome(outcome.error()), json,
                         log_file ? &*log_file : nullptr);
}

}  // namespace qn::cmds
