/*
 * Installs the package unattended and gives either a result or the first error. run_silent_install
 * asks an update gate whether there is anything to do, applies the policy, running-app and
 * disk-space checks, downloads, and hands over to install_package_flow. The machine gate compares
 * the version of the chosen source with what is provisioned; the user gate judges the app's update
 * status. GateOutcome carries the decision on, and its intent tells the flow what to expect. A
 * local package skips the gate and everything tied to the download.
 */
#include "cmds/headless/silent_install.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cmds/headless/args.hpp"
#include "cmds/headless/download.hpp"
#include "core/arch.hpp"
#include "core/bilingual.hpp"
#include "core/pkg_dir.hpp"
#include "core/run_paths.hpp"
#include "core/try.hpp"
#include "diagnostics/free_space_rules.hpp"
#include "download/prepare_download.hpp"
#include "install/app_processes.hpp"
#include "install/appx_policy.hpp"
#include "install/build_gate.hpp"
#include "install/manifest_reader.hpp"
#include "install/provisioned_packages.hpp"
#include "install/update_check.hpp"
#include "platform/system_facts.hpp"
#include "sources/source_resolution.hpp"

namespace qn::cmds {
namespace {

// English in both languages.
CmdError install_space_error() { return new_cmd_error("DISK_SPACE", "Insufficient disk space", ""); }

CmdError update_unconfirmed_error(const install::UpdateStatus& status) {
  return new_cmd_error("UPDATE_UNCONFIRMED", "Could not confirm an update", status.note);
}

CmdError registration_unknown_error() {
  return new_cmd_error("REGISTRATION_UNKNOWN", pick({"暂时无法读取本机安装状态", "Could not read the local installation status"}),
                       pick({"请在安装诊断中检查 Windows 部署组件。", "Check Windows deployment components in Diagnostics."}));
}

// What the update gate leaves to the rest of the run.
struct GateOutcome {
  bool due = false;
  install::InstallIntent intent;
  std::optional<std::string> current;  // nothing to do: already at this version
};

Result<GateOutcome> machine_update_gate() {
  auto arch = QN_TRY(parse_arch(std::nullopt));
  // A failed choice is not the run's failure: it goes on without an expected version.
  const auto chosen = sources::resolve_and_choose(arch_name(arch));
  // Stays empty when no source could be chosen; check_provisioned_target then answers "proceed"
  // without a lookup, and the gate ends without an intent.
  const std::optional<std::string> target = chosen ? chosen->version : std::nullopt;
  auto provisioned = QN_TRY(check_provisioned_target(target));
  if (provisioned) return GateOutcome{.due = false, .intent = install::InstallIntent::none(), .current = provisioned};
  // Reached only when the target is not provisioned yet. A version that is not in dotted form is
  // not passed on as an expectation, and due stays false, which also switches off the running-app
  // check for this scope.
  if (target && install::is_dotted_version(*target)) {
    return GateOutcome{.due = true, .intent = install::InstallIntent::update(*target), .current = std::nullopt};
  }
  return GateOutcome{.due = false, .intent = install::InstallIntent::none(), .current = std::nullopt};
}

Result<GateOutcome> user_update_gate(App& app) {
  auto status = QN_TRY(install::check_app_update_registered(app));
  UserUpdatePlan plan = plan_user_update(status);
  auto confirmed = QN_TRY(require_confirmed_update(status));
  return GateOutcome{.due = plan.due, .intent = std::move(plan.intent), .current = std::move(confirmed)};
}

// Serves the user scopes as well as the machine one; no architecture is named, so parse_arch
// decides which package is fetched.
Result<void> download_machine_package(App& app) {
  auto arch = QN_TRY(parse_arch(std::nullopt));
  auto job = QN_TRY(download::prepare_download(app, arch_name(arch)));
  QN_TRY(run_headless_download(std::move(job)));
  return {};
}

}  // namespace

Result<std::optional<std::string>> require_confirmed_update(const install::UpdateStatus& status) {
  if (!status.installed) return std::optional<std::string>();  // a first installation needs no confirmation
  // From here on the app is installed. Without a confirmed remote answer, "no update" proves
  // nothing, so the run fails rather than reporting "current".
  if (!status.remote_confirmed) return std::unexpected(update_unconfirmed_error(status));
  if (status.has_update) {
    // An update without a version cannot be stated as an intent: plan_user_update would leave the
    // intent at its default.
    if (!status.latest_version) return std::unexpected(update_unconfirmed_error(status));
    return std::optional<std::string>();
  }
  if (status.installed_version) return status.installed_version;
  return std::unexpected(registration_unknown_error());
}

Result<std::optional<std::string>> check_provisioned_target(const std::optional<std::string>& target) {
  if (!target || !install::is_dotted_version(*target)) return std::optional<std::string>();
  auto provisioned = QN_TRY(install::compare_provisioned_version(*target));
  return provisioned ? target : std::optional<std::string>();
}

UserUpdatePlan plan_user_update(const install::UpdateStatus& status) {
  UserUpdatePlan plan;
  plan.due = status.has_update || !status.installed;
  if (status.installed && status.has_update && status.latest_version) {
    plan.intent = install::InstallIntent::update(*status.latest_version);
  } else if (!status.installed) {
    plan.intent = install::InstallIntent::first_install();
  }
  return plan;
}

bool needs_running_app_check(install::InstallScope scope, bool force_close, bool due) {
  // With --no-update-check the gate does not run and due stays false, so the default scope still
  // looks for the app while the other scopes do not. With force_close the look is needless,
  // because the flow is told to shut the app down.
  return !force_close && (scope == install::InstallScope::default_scope || due);
}

CliOutcome make_install_result(install::InstallScope scope, std::string_view version, bool nothing_changed) {
  // nothing_changed wins over the scope: a machine run with nothing to do reports "current", not
  // "provisioned".
  const std::string_view status = nothing_changed               ? "current"
                                  : scope == install::InstallScope::machine ? "provisioned"
                                                                   : "installed";
  const std::string_view scope_text = install_scope_text(scope);
  const std::string_view effective = scope == install::InstallScope::machine ? "machine" : "user";
  return CliOutcome{.value = nlohmann::json{{"status", status},
                                            {"version", version},
                                            {"scope", scope_text},
                                            {"effective_scope", effective}},
                    .text = fmt::format("{} version={} scope={} effective_scope={}", status, version, scope_text, effective),
                    .exit_code = 0};
}

Result<CliOutcome> run_silent_install(App& app, install::InstallScope scope, bool force_close, const std::vector<std::string>& args) {
  QN_TRY(install::require_supported_build());
  // The run never elevates itself: an administrator has to start it.
  if (scope == install::InstallScope::machine && !platform::is_user_an_admin()) return std::unexpected(cli_elevation_error());

  const bool local = read_local_msix(app).has_value();
  GateOutcome gate;
  if (!local && !has_arg(args, "--no-update-check")) {
    auto decided = QN_TRY(scope == install::InstallScope::machine ? machine_update_gate() : user_update_gate(app));
    // Ends the run before the sideload policy is looked at, so an app that is up to date succeeds
    // even where the policy would refuse an installation.
    if (decided.current) return make_install_result(scope, *decided.current, true);
    gate = std::move(decided);
  }
  QN_TRY(install::check_sideload_policy());

  if (!local) {
    // Looked at before the download, so a refusal costs no transfer. Only a definite running state
    // refuses; any other answer lets the run go on.
    if (needs_running_app_check(scope, force_close, gate.due) && install::count_running_app() == install::RunningState::running) {
      return std::unexpected(cli_app_running_error());
    }
    auto pkg_dir = QN_TRY(resolve_pkg_dir(app));
    if (!diagnostics::has_enough_space(pkg_dir)) return std::unexpected(install_space_error());
    QN_TRY(download_machine_package(app));
  }

  auto installed =
      QN_TRY(install::install_package_flow(app, {.force_shutdown = force_close, .allow_repair = false}, scope, gate.intent));
  // The flow can find the package already current even when the gate was skipped; that too is
  // reported as "current".
  return make_install_result(scope, installed.version, installed.already_current);
}

}  // namespace qn::cmds
