#include "install/user_registration.hpp"

#include <compare>
#include <span>

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/ps_quote.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "core/versions.hpp"
#include "install/app_processes.hpp"
#include "install/appx_policy.hpp"
#include "install/deployment_errors.hpp"
#include "install/manifest_reader.hpp"
#include "install/progress_steps.hpp"
#include "install/served_package.hpp"
#include "install/sideloading_retry.hpp"

namespace qn::install {
namespace {

constexpr Text k_changed_message{"当前账户已不再注册此应用", "The app is no longer registered for this account"};
constexpr Text k_changed_hint{"已停止自动更新，安装包已保留。", "Automatic update stopped. The package was kept."};
constexpr Text k_unconfirmed_message{"无法确认安装后的应用版本", "Could not confirm the installed app version"};
constexpr Text k_unconfirmed_hint{"已保留安装包，请返回首页检查本机版本。",
                                  "The package was kept. Check the installed version on the home screen."};

constexpr std::string_view k_app_in_use = "0x80073D02";
constexpr std::string_view k_indent = "        ";
constexpr std::string_view k_precheck_indent = "            ";

// Deployment failures that only an administrator gets past, and those that need one only
// while a deployment service is disabled.
constexpr std::string_view k_needs_admin[] = {"0x80073D28", "0x80070005"};
constexpr std::string_view k_needs_services[] = {"0x80073CF9", "0x80070422"};

CmdError error_of(std::string_view code, const Text& message, const Text& hint) {
  return CmdError{std::string(code), std::string(pick(message)), std::string(pick(hint))};
}

std::string precheck_lines(std::string_view version) {
  return fmt::format(
      "$current = {query}\n"
      "{in}if (!$current -or !$current.Version) {{ Write-Output 'REGISTRATION_CHANGED'; exit 0 }}\n"
      "{in}$target = [version]{version}\n"
      "{in}if ([version]$current.Version -eq $target) {{ Write-Output 'CURRENT'; exit 0 }}\n"
      "{in}if ([version]$current.Version -gt $target) {{ Write-Output 'NEWER'; exit 0 }}",
      fmt::arg("query", appx_registration_query()), fmt::arg("in", k_precheck_indent),
      fmt::arg("version", quote_ps_single(version)));
}

bool is_one_of(std::string_view code, std::span<const std::string_view> codes) {
  for (std::string_view candidate : codes) {
    if (code == candidate) return true;
  }
  return false;
}

// Step 4 of the registration: only a count that says the app runs turns the failure into the
// question whether to close it.
CmdError apply_running_app_rule(CmdError error, bool force_shutdown) {
  if (error.code != k_app_in_use || force_shutdown) return error;
  if (count_running_app() != RunningState::running) return error;
  return cli_app_running_error();
}

}  // namespace

std::string appx_registration_query() {
  return fmt::format(
      "Get-AppxPackage -Name {} | Where-Object {{ $_.PackageFamilyName -eq {} }} | Sort-Object {{ [version]$_.Version }} "
      "-Descending | Select-Object -First 1",
      quote_ps_single(k_package_name), quote_ps_single(k_package_family_name));
}

std::string add_package_script(const std::filesystem::path& package, bool force_shutdown, std::string_view version,
                               bool expected_version_present) {
  const std::string precheck = expected_version_present ? precheck_lines(version) : std::string();
  return fmt::format(
      "$ErrorActionPreference = 'Stop'\n"
      "{in}{precheck}\n"
      "{in}Add-AppxPackage -Path {path}{force}\n"
      "{in}$registered = {query}\n"
      "{in}if ($registered) {{ Write-Output $registered.Version }}",
      fmt::arg("in", k_indent), fmt::arg("precheck", precheck),
      fmt::arg("path", quote_ps_string(from_utf8_lossy(package.string()))),
      fmt::arg("force", force_shutdown ? " -ForceTargetApplicationShutdown" : ""),
      fmt::arg("query", appx_registration_query()));
}

Result<RegistrationOutcome> read_add_package_output(const ProcessOutput& output, std::string_view version,
                                                    bool expected_version_present) {
  if (output.status != 0) {
    return std::unexpected(map_deploy_error(from_utf8_lossy(output.stderr_bytes) + from_utf8_lossy(output.stdout_bytes)));
  }
  const std::string printed(trim_ws(from_utf8_lossy(output.stdout_bytes)));
  if (expected_version_present) {
    if (printed == "NEWER") return std::unexpected(map_deploy_error(k_newer_version_installed));
    if (printed == "CURRENT") return RegistrationOutcome{.already_current = true};
    if (printed == "REGISTRATION_CHANGED") {
      return std::unexpected(error_of("REGISTRATION_CHANGED", k_changed_message, k_changed_hint));
    }
  }
  if (is_dotted_version(printed) && compare_versions(printed, version) == std::strong_ordering::equal) {
    return RegistrationOutcome{.already_current = false};
  }
  return std::unexpected(error_of("INSTALL_UNCONFIRMED", k_unconfirmed_message, k_unconfirmed_hint));
}

Result<RegistrationOutcome> add_package_for_user(const std::filesystem::path& package, bool force_shutdown,
                                                 std::string_view version, bool expected_version_present) {
  auto output = QN_TRY(run_powershell(add_package_script(package, force_shutdown, version, expected_version_present)));
  return read_add_package_output(output, version, expected_version_present);
}

Result<RegistrationOutcome> register_for_user(App& app, const UserRegistration& registration) {
  emit_install_step(app, k_step_registering);
  const auto run_once = [&registration] {
    return add_package_for_user(registration.package, registration.force_shutdown, registration.version,
                                registration.expected_version_present);
  };

  auto result = run_once();
  if (!result && local_sideloading_blocks(result.error())) {
    QN_TRY(unlock_sideloading_for_retry(app, registration.allow_sideloading_repair));
    result = run_once();
  }
  if (!result) return std::unexpected(apply_running_app_rule(std::move(result.error()), registration.force_shutdown));
  return result;
}

CmdError need_elevation_error(bool is_admin, App& app, CmdError error) {
  if (is_admin) return error;
  bool needed = is_one_of(error.code, k_needs_admin);
  if (!needed && is_one_of(error.code, k_needs_services)) {
    const AppxPolicyState policy = read_appx_policy_state();
    needed = policy.appxsvc.disabled() || policy.clipsvc.disabled();
  }
  if (!needed) return error;
  write_log_line(app, fmt::format("[install] per-user install needs elevation: {}", display_cmd_error(error)));
  return cli_elevation_error();
}

}  // namespace qn::install
