/*
 * Turns calls from the command table into jobs of the install layer. Each handler reads its
 * arguments, rejects what it can judge at once and gives the rest to run_blocking_job, whose
 * lambda returns JSON or an error for the reply. The restart handler goes further: after a
 * successful elevated relaunch it ends this process. The jobs own their arguments but hold the App
 * by reference, so the App must outlive them.
 */
#include "cmds/install_commands.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cmds/async_frame.hpp"
#include "cmds/window_commands.hpp"
#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/try.hpp"
#include "install/elevation.hpp"
#include "install/install_command.hpp"
#include "install/package_verification.hpp"
#include "install/resume_args.hpp"
#include "install/uninstall.hpp"
#include "install/update_check.hpp"
#include "install/update_status.hpp"
#include "install/verify_command.hpp"
#include "platform/console.hpp"
#include "platform/system_facts.hpp"

namespace qn::cmds {
namespace {

constexpr Text k_unknown_action{"未知的续跑动作", "Unknown resume action"};

// A job that dies is logged like a refused prompt before the frame reports it.
Result<void> relaunch_logged(App& app, const std::vector<std::string>& args) {
  Result<void> relaunched;
  try {
    relaunched = install::relaunch_elevated(args);
  } catch (const std::exception& failure) {
    // Made into an ordinary error, so the log line below covers thrown failures too and the caller
    // sees one kind of failure.
    relaunched = std::unexpected(background_task_error(failure.what()));
  }
  if (!relaunched) write_log_line(app, fmt::format("[elevate] {}", display_cmd_error(relaunched.error())));
  return relaunched;
}

}  // namespace

void verify_package_cmd(const Invocation& call) {
  install::VerifyPackageArgs args;
  args.arch = *call.args.optional_text("arch");
  args.mode = *call.args.optional_text("mode");
  App& app = call.app;
  run_blocking_job(call.reply, [&app, args]() -> Result<nlohmann::ordered_json> {
    auto verified = QN_TRY(install::verify_package(app, args));
    return install::verified_package_reply(verified);
  });
}

void install_package_cmd(const Invocation& call) {
  install::InstallPackageArgs args;
  // The star unwraps the reader's result, which has to hold a value here; value_or then makes an
  // absent flag false, so forced closing and repair need an explicit true.
  args.force_shutdown = call.args.optional_flag("forceShutdown")->value_or(false);
  args.allow_repair = call.args.optional_flag("allowRepair")->value_or(false);
  args.expected_update = *call.args.optional_text("expectedUpdate");
  args.first_install = call.args.optional_flag("firstInstall")->value_or(false);
  args.machine_confirmed = call.args.optional_flag("machineConfirmed")->value_or(false);
  App& app = call.app;
  run_blocking_job(call.reply, [&app, args]() -> Result<nlohmann::ordered_json> {
    auto outcome = QN_TRY(install::install_package(app, args));
    return install::install_outcome_json(outcome);
  });
}

void restart_elevated_cmd(const Invocation& call) {
  const std::string action_text = *call.args.text("action");
  std::optional<std::string> expected_update = *call.args.optional_text("expectedUpdate");
  const bool first_install = call.args.optional_flag("firstInstall")->value_or(false);
  const std::optional<install::ResumeAction> action = install::parse_resume_action(action_text);
  if (!action) return call.reply.reject(new_cmd_error("BAD_ACTION", pick(k_unknown_action), action_text));
  App& app = call.app;
  // Collected before the job starts, so a failure rejects the call without asking for elevation.
  auto args = install::collect_resume_args(app, *action, std::move(expected_update), first_install);
  if (!args) return call.reply.reject(args.error());
  write_log_line(app, fmt::format("[elevate] request: {}", action_text));
  run_blocking_job(call.reply, [&app, args = std::move(*args)]() -> Result<nlohmann::ordered_json> {
    // A refused or failed relaunch returns here: this instance keeps running and the caller gets
    // the error.
    QN_TRY(relaunch_logged(app, args));
    write_log_line(app, "[elevate] accepted, handing over to elevated instance");
    // Comes only after the relaunch was accepted, or no instance would be left. When
    // end_process_soon gives false, the process exits at once and the null reply below is not
    // reached.
    if (!end_process_soon(app)) platform::exit_process(0);
    return nullptr;
  });
}

void uninstall_package_cmd(const Invocation& call) {
  const bool remove_data = *call.args.flag("removeData");
  // Tested before the job is started, so nothing of the uninstallation has begun when the call is
  // rejected.
  if (!platform::is_user_an_admin()) {
    return call.reply.reject(cli_elevation_error());
  }
  App& app = call.app;
  run_blocking_job(call.reply, [&app, remove_data]() -> Result<nlohmann::ordered_json> {
    auto warnings = QN_TRY(install::run_uninstall_package(app, remove_data));
    // Warnings do not fail the command; they travel in the successful reply.
    return nlohmann::ordered_json(warnings);
  });
}

void check_update_cmd(const Invocation& call) {
  const bool fresh = call.args.optional_flag("fresh")->value_or(false);
  App& app = call.app;
  run_blocking_job(call.reply, [&app, fresh]() -> Result<nlohmann::ordered_json> {
    auto status = QN_TRY(install::check_update_body(app, fresh));
    return install::update_status_json(status);
  });
}

}  // namespace qn::cmds
