/*
 * Takes one package from selection to installation. It chooses the file, checks that it is present
 * and that policy allows sideloading, then either provisions it for the machine or registers it
 * for the user. FlowRun carries the caller's wishes and the facts gathered at the start through
 * the later steps. Each step returns its error at once, so the order decides what has already been
 * touched when a run stops. History is written and the cached package cleaned up only after a run
 * that installed something.
 */
#include "install/install_flow.hpp"

#include <array>

#include <fmt/format.h>

#include "core/arch.hpp"
#include "core/bilingual.hpp"
#include "core/history.hpp"
#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "core/versions.hpp"
#include "core/window_flags.hpp"
#include "install/appx_policy.hpp"
#include "install/deploy_services_repair.hpp"
#include "install/deployment_errors.hpp"
#include "install/machine_provisioning.hpp"
#include "install/package_verification.hpp"
#include "install/progress_steps.hpp"
#include "install/registration_query.hpp"
#include "install/running_app.hpp"
#include "install/user_registration.hpp"
#include "platform/entry_facts.hpp"
#include "platform/system_facts.hpp"
#include "sources/package_files.hpp"

namespace qn::install {
namespace {

namespace fs = std::filesystem;

CmdError no_package_error() {
  return make_cmd_error("NO_PACKAGE", pick({"找不到安装包", "Package file not found"}),
                        pick({"请先完成下载或选择有效的本地 .msix 文件。",
                              "Please finish downloading or select a valid local .msix file first."}));
}

CmdError cross_account_path_error() {
  return make_cmd_error(
      "CROSS_ACCOUNT_PATH_UNREACHABLE",
      pick({"提权后的管理员会话无法访问安装包路径", "Elevated administrator session cannot access package path"}),
      pick({"安装包可能位于原账号专属的映射网络盘或受限目录。请将 .msix 文件复制到本机公共目录（如 "
            "C:\\Users\\Public\\Downloads）后重试。",
            "The package may reside on a per-user mapped network drive. Copy the .msix file to a shared local folder "
            "(e.g. C:\\Users\\Public\\Downloads) and retry."}));
}

CmdError registration_changed_error() {
  return make_cmd_error("REGISTRATION_CHANGED",
                        pick({"当前账户已不再注册此应用", "The app is no longer registered for this account"}),
                        pick({"已停止自动更新，安装包已保留。", "Automatic update stopped. The package was kept."}));
}

CmdError registration_unknown_error() {
  return make_cmd_error("REGISTRATION_UNKNOWN",
                        pick({"暂时无法读取本机安装状态", "Could not read the local installation status"}),
                        pick({"请在安装诊断中检查 Windows 部署组件。", "Check Windows deployment components in Diagnostics."}));
}

CmdError interrupted_error() {
  return make_cmd_error("INTERRUPTED", pick({"自动更新已中断", "Automatic update interrupted"}), "");
}

// external_local marks a file the user chose, as opposed to a cached download. It travels with the
// path because the licence search, the version record and the cleanup all need to know the
// difference.
struct PackageChoice {
  fs::path path;
  bool external_local = false;
};

// What the caller asked for and what the flow found out about the account before it chose
// its road.
struct FlowRun {
  bool force_shutdown = false;
  bool allow_repair = false;
  InstallScope scope = InstallScope::default_scope;
  // Refers to the caller's intent without copying it, so a FlowRun must not outlive the call that
  // built it.
  const InstallIntent& intent;
  bool is_admin = false;
  bool interactive_default = false;  // the wizard's plain install
};

// An intent with an expected version passes over the chosen local file and takes the cached
// package for this machine's architecture. Other intents prefer the local file and fall back to
// the cache.
Result<PackageChoice> choose_package(App& app, const InstallIntent& intent) {
  if (!intent.has_expected_version()) {
    if (auto local = read_local_msix(app)) return PackageChoice{std::move(*local), true};
  }
  sources::PackageFile cached = QN_TRY(sources::package_file_for_arch(app, detect_cpu_arch()));
  return PackageChoice{std::move(cached.path), false};
}

Result<void> ensure_package_present(const PackageChoice& choice, bool cross_account) {
  // Only a missing entry is refused here; an entry of another kind goes on to verification. The
  // same absence gets a different explanation under a cross-account administrator, whose session
  // may not see the first user's drives.
  if (platform::file_kind_following_links(choice.path) == platform::FileKind::missing) {
    return std::unexpected(cross_account ? cross_account_path_error() : no_package_error());
  }
  return {};
}

Result<FlowResult> provision_step(App& app, const PackageChoice& choice, const FlowRun& run) {
  const ProvisionOutcome provisioned =
      QN_TRY(provision_for_machine(app, MachineProvisioning{.package = choice.path,
                                                            .external_local = choice.external_local,
                                                            .force_shutdown = run.force_shutdown,
                                                            .allow_repair = run.allow_repair,
                                                            .expected_version = run.intent.expected()}));
  // Emitted before the outcome is examined, so progress also completes when the version was
  // provisioned already.
  emit_install_step(app, k_step_complete);
  // Nothing changed, so there is no history entry and the package is not cleaned up.
  if (provisioned.already_provisioned) {
    write_log_line(app, "[install] version already provisioned, no changes");
    return FlowResult{provisioned.version, true};
  }
  write_log_line(app, "[install] success (machine provisioned)");
  record_history(app, "install", "provisioned", provisioned.version, std::nullopt);
  cleanup_cached_package(app, choice.path, choice.external_local);
  return FlowResult{provisioned.version, false};
}

Result<VerifiedPackage> verify_chosen_package(App& app, const PackageChoice& choice) {
  VerifiedPackage verified = QN_TRY(verify_package_file(choice.path, detect_cpu_arch()));
  write_log_line(app, fmt::format("[install] verified {} {} ({} bytes, external_local={})", verified.identity,
                                  verified.version, verified.size, choice.external_local));
  return verified;
}

// Whether the verified version is the one registered already.
Result<bool> registered_already(const VerifiedPackage& verified, const FlowRun& run) {
  // A failed query ends the run; it is not taken to mean that the app is unregistered.
  const std::optional<std::string> registered = QN_TRY(query_registration());
  return precheck_update_target(registered, verified.version, run.interactive_default, run.intent.expected());
}

// Reached from the version check and also when the registration itself reports the version as
// current. The settings, the history and the package stay as they were.
FlowResult nothing_to_register(App& app, const std::string& version) {
  write_log_line(app, "[install] version already registered, no changes");
  return FlowResult{version, true};
}

// An automatic update goes on only while the user still wants it and has not taken over.
Result<void> ensure_automatic_update_wanted(App& app, const InstallIntent& intent) {
  // The mode is read afresh here, so a setting changed since the update began still stops it. A
  // main window being shown stops it as well.
  if (intent.kind == InstallIntent::Kind::automatic_update &&
      (read_auto_update_mode(app) != "auto" || main_window_shown())) {
    return std::unexpected(interrupted_error());
  }
  return {};
}

Result<RegistrationOutcome> register_package(App& app, const PackageChoice& choice, const VerifiedPackage& verified,
                                             const FlowRun& run) {
  // The sideloading repair needs three things together: the caller's permission, the default scope
  // and administrator rights. An explicit user scope never gets it.
  auto outcome = register_for_user(
      app, UserRegistration{.package = choice.path,
                            .version = verified.version,
                            .force_shutdown = run.force_shutdown,
                            .allow_sideloading_repair =
                                run.allow_repair && run.scope == InstallScope::default_scope && run.is_admin,
                            .expected_version_present = run.intent.has_expected_version()});
  // The original error is moved into need_elevation_error, and what that returns is what the
  // caller sees.
  if (!outcome) return std::unexpected(need_elevation_error(run.is_admin, app, std::move(outcome.error())));
  return outcome;
}

// The order matters: the version compared is the one read from the verified package, and a version
// that is already current returns before the running app, the deployment services or the
// registration are touched.
Result<FlowResult> register_step(App& app, const PackageChoice& choice, const FlowRun& run) {
  const VerifiedPackage verified = QN_TRY(verify_chosen_package(app, choice));
  if (QN_TRY(registered_already(verified, run))) return nothing_to_register(app, verified.version);
  QN_TRY(ensure_automatic_update_wanted(app, run.intent));
  // When it cannot be determined whether the app is running, an automatic update treats it as
  // running; other intents do not.
  QN_TRY(app_running_error({.force_shutdown = run.force_shutdown,
                            .undetermined_counts_as_running = run.intent.kind == InstallIntent::Kind::automatic_update}));
  if (run.scope == InstallScope::default_scope && run.is_admin) QN_TRY(repair_deploy_services(app, run.allow_repair));
  if (QN_TRY(register_package(app, choice, verified, run)).already_current) {
    return nothing_to_register(app, verified.version);
  }

  emit_install_step(app, k_step_provisioning_skipped);
  emit_install_step(app, k_step_complete);
  write_log_line(app, "[install] success (registered for current user)");
  // Must come before the cleanup, because for a cached download it reads the etag file beside the
  // package.
  record_installed_version(app, choice.path, choice.external_local, verified.version);
  cleanup_cached_package(app, choice.path, choice.external_local);
  return FlowResult{verified.version, false};
}

}  // namespace

// With package 2.0 and no expected version, a registered 1.0 gives false, so installation goes on;
// 3.0 gives the newer-version error; 2.0 gives true, except for the wizard's plain install. With
// an expected version, equal versions always give true.
Result<bool> precheck_update_target(const std::optional<std::string>& registered, std::string_view package_version,
                                    bool interactive_default, const std::optional<std::string>& expected_version) {
  if (expected_version) {
    // A comparison without a result is also unequal, so an expected version that cannot be
    // compared stops the update too.
    if (compare_versions(*expected_version, package_version) != std::strong_ordering::equal) {
      return std::unexpected(package_version_changed_error());
    }
    // An update needs an existing registration and must not bring back an app the user has
    // removed. Without an expected version, a missing registration simply means there is something
    // to install.
    if (!registered) return std::unexpected(registration_changed_error());
  } else if (!registered) {
    return false;
  }
  const auto order = compare_versions(*registered, package_version);
  // No order means the two versions could not be compared; going on could replace a newer version
  // unnoticed.
  if (!order) return std::unexpected(registration_unknown_error());
  if (*order == std::strong_ordering::greater) return std::unexpected(map_deploy_error(k_newer_version_installed));
  if (*order == std::strong_ordering::less) return false;
  // A plain install from the wizard registers the same version again: it repairs the registration.
  return !(interactive_default && !expected_version);
}

Result<FlowResult> install_package_flow(App& app, InstallPermissions permissions, InstallScope scope,
                                        const InstallIntent& intent) {
  const bool is_admin = platform::is_user_an_admin();
  // Tested before the package is looked up, so a machine-wide run without rights fails the same
  // way whether or not a package exists.
  if (scope == InstallScope::machine && !is_admin) return std::unexpected(cli_elevation_error());
  const PackageChoice choice = QN_TRY(choose_package(app, intent));
  const bool cross_account = is_cross_account_admin(app);
  QN_TRY(ensure_package_present(choice, cross_account));
  QN_TRY(check_sideload_policy());

  // interactive_default is true only for the default scope with intent none. A first install, an
  // update or an explicit user scope leaves it false, and a matching registered version then
  // counts as already current.
  const FlowRun run{.force_shutdown = permissions.force_shutdown,
                    .allow_repair = permissions.allow_repair,
                    .scope = scope,
                    .intent = intent,
                    .is_admin = is_admin,
                    .interactive_default =
                        scope == InstallScope::default_scope && intent.kind == InstallIntent::Kind::none};
  // The wizard asks before any verification whether it may close the running app.
  if (run.interactive_default && !cross_account && !run.force_shutdown) {
    // register_step asks again after verification, since the app may have been started in the
    // meantime.
    QN_TRY(app_running_error({.force_shutdown = false, .undetermined_counts_as_running = false}));
  }
  // The default and user scopes share the registration road; only the machine scope is
  // provisioned.
  if (scope == InstallScope::machine) return provision_step(app, choice, run);
  return register_step(app, choice, run);
}

}  // namespace qn::install
