#include "install/install_flow.hpp"

#include <array>

#include <fmt/format.h>

#include "core/app_ctx.hpp"
#include "core/arch.hpp"
#include "core/bilingual.hpp"
#include "core/history.hpp"
#include "core/log_writer.hpp"
#include "core/settings_store.hpp"
#include "core/text_util.hpp"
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
#include "platform/file_attributes.hpp"
#include "platform/system_facts.hpp"
#include "sources/package_files.hpp"

namespace qn {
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

struct PackageChoice {
  fs::path path;
  bool external_local = false;
};

Result<PackageChoice> choose_package(App& app, const InstallIntent& intent) {
  if (!intent.has_expected_version()) {
    if (auto local = read_local_msix(app)) return PackageChoice{std::move(*local), true};
  }
  auto cached = sources::package_file_for_arch(app, detect_cpu_arch());
  if (!cached) return std::unexpected(cached.error());
  return PackageChoice{std::move(cached->path), false};
}

Result<FlowResult> provision_step(App& app, const PackageChoice& choice, bool force_shutdown, bool allow_repair,
                                  const InstallIntent& intent) {
  auto provisioned = provision_for_machine(app, MachineProvisioning{.package = choice.path,
                                                                    .external_local = choice.external_local,
                                                                    .force_shutdown = force_shutdown,
                                                                    .allow_repair = allow_repair,
                                                                    .expected_version = intent.expected()});
  if (!provisioned) return std::unexpected(provisioned.error());
  emit_install_step(app, k_step_complete);
  if (provisioned->already_provisioned) {
    write_log_line(app, "[install] version already provisioned, no changes");
    return FlowResult{provisioned->version, true};
  }
  write_log_line(app, "[install] success (machine provisioned)");
  record_history(app, "install", "provisioned", provisioned->version, std::nullopt);
  cleanup_cached_package(app, choice.path, choice.external_local);
  return FlowResult{provisioned->version, false};
}

}  // namespace

Result<bool> precheck_update_target(const std::optional<std::string>& registered, std::string_view package_version,
                                    bool interactive_default, const std::optional<std::string>& expected_version) {
  if (expected_version) {
    if (compare_versions(*expected_version, package_version) != std::strong_ordering::equal) {
      return std::unexpected(package_version_changed_error());
    }
    if (!registered) return std::unexpected(registration_changed_error());
  } else if (!registered) {
    return false;
  }
  const auto order = compare_versions(*registered, package_version);
  if (!order) return std::unexpected(registration_unknown_error());
  if (*order == std::strong_ordering::greater) return std::unexpected(map_deploy_error(k_newer_version_installed));
  if (*order == std::strong_ordering::less) return false;
  // A plain install from the wizard registers the same version again: it repairs the registration.
  return !(interactive_default && !expected_version);
}

Result<FlowResult> install_package_flow(App& app, bool force_shutdown, bool allow_repair, InstallScope scope,
                                        const InstallIntent& intent) {
  const bool is_admin = platform::is_user_an_admin();
  if (scope == InstallScope::machine && !is_admin) return std::unexpected(cli_elevation_error());

  auto choice = choose_package(app, intent);
  if (!choice) return std::unexpected(choice.error());
  const bool cross_account = is_cross_account_admin(app);
  if (platform::file_kind_following_links(choice->path) == platform::FileKind::missing) {
    return std::unexpected(cross_account ? cross_account_path_error() : no_package_error());
  }
  if (auto policy = check_sideload_policy(); !policy) return std::unexpected(policy.error());

  const bool interactive_default = scope == InstallScope::default_scope && intent.kind == InstallIntent::Kind::none;
  if (interactive_default && !cross_account && !force_shutdown) {
    if (auto gate = app_running_error(false, false); !gate) return std::unexpected(gate.error());
  }
  if (scope == InstallScope::machine) return provision_step(app, *choice, force_shutdown, allow_repair, intent);

  auto verified = verify_package_file(choice->path, detect_cpu_arch());
  if (!verified) return std::unexpected(verified.error());
  write_log_line(app, fmt::format("[install] verified {} {} ({} bytes, external_local={})", verified->identity,
                                  verified->version, verified->size, choice->external_local));

  auto registered = query_registration();
  if (!registered) return std::unexpected(registered.error());
  auto current = precheck_update_target(*registered, verified->version, interactive_default, intent.expected());
  if (!current) return std::unexpected(current.error());
  if (*current) {
    write_log_line(app, "[install] version already registered, no changes");
    return FlowResult{verified->version, true};
  }

  const bool automatic = intent.kind == InstallIntent::Kind::automatic_update;
  if (automatic && (read_auto_update_mode(app) != "auto" || main_window_shown())) {
    return std::unexpected(interrupted_error());
  }
  if (auto gate = app_running_error(force_shutdown, automatic); !gate) return std::unexpected(gate.error());
  if (scope == InstallScope::default_scope && is_admin) {
    if (auto repaired = repair_deploy_services(app, allow_repair); !repaired) return std::unexpected(repaired.error());
  }

  auto outcome = register_for_user(
      app, UserRegistration{.package = choice->path,
                            .version = verified->version,
                            .force_shutdown = force_shutdown,
                            .allow_sideloading_repair = allow_repair && scope == InstallScope::default_scope && is_admin,
                            .expected_version_present = intent.has_expected_version()});
  if (!outcome) return std::unexpected(need_elevation_error(is_admin, app, std::move(outcome.error())));
  if (outcome->already_current) {
    write_log_line(app, "[install] version already registered, no changes");
    return FlowResult{verified->version, true};
  }

  emit_install_step(app, k_step_provisioning_skipped);
  emit_install_step(app, k_step_complete);
  write_log_line(app, "[install] success (registered for current user)");
  record_installed_version(app, choice->path, choice->external_local, verified->version);
  cleanup_cached_package(app, choice->path, choice->external_local);
  return FlowResult{verified->version, false};
}

}  // namespace qn
