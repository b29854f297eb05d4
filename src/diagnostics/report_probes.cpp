/*
 * Finds out whether the PowerShell signature and deployment commands load, whether the cached
 * package verifies and whether the app is provisioned for the machine, and words results as report
 * items. The components and registration items are built from answers handed in and run nothing
 * themselves, while the cache item probes and words in one go. For registration and provisioning,
 * a query that failed is kept apart from a plain no.
 */
#include "diagnostics/report_probes.hpp"

#include <system_error>

#include <fmt/format.h>

#include "core/arch.hpp"
#include "diagnostics/ascii_trim.hpp"
#include "install/package_verification.hpp"
#include "install/provisioned_packages.hpp"
#include "sources/package_files.hpp"

namespace qn::diagnostics {
namespace {

constexpr Text k_components_title{"PowerShell / Authenticode", "PowerShell / Authenticode"};
constexpr Text k_components_ok{"签名与应用部署组件可用", "Signature and deployment commands available"};
constexpr Text k_components_missing{"请检查 Windows PowerShell 5.1、Security 和 Appx 模块。",
                                    "Check Windows PowerShell 5.1 and the Security and Appx modules."};

constexpr Text k_installed_title{"当前用户注册版本", "Current user registration"};
constexpr Text k_installed_none{"未检测到已注册版本", "No registration detected"};
constexpr Text k_installed_unknown{"无法确认当前用户的注册状态", "Could not confirm current registration"};

constexpr Text k_cache_title{"缓存验签", "Cache verification"};
constexpr Text k_cache_recheck{"请在缓存管理中复查，必要时重新下载。", "Recheck the cache and download again if needed."};

}  // namespace

// The script stops at its first error, so a missing module or command ends it before READY is
// printed. A run that failed to start, a non-zero exit and other output all count as unavailable.
bool read_components_answer(const Result<ProcessOutput>& run) {
  return run && run->status == 0 && trim_ascii_ws(run->stdout_bytes) == "READY";
}

bool probe_ps_components() { return read_components_answer(run_powershell(k_components_script)); }

// Missing components are a failure, where the other items built here go no further than a warning.
EnvCheck components_item(bool available, RunLanguage lang) {
  return EnvCheck{.id = "components",
                  .title = lang.text(k_components_title),
                  .detail = std::string(lang.text(available ? k_components_ok : k_components_missing)),
                  .status = available ? k_status_ok : k_status_fail};
}

EnvCheck installed_item(const RegistrationAnswer& answer, RunLanguage lang) {
  EnvCheck item{.id = "installed", .title = lang.text(k_installed_title), .detail = {}, .status = k_status_ok};
  // The answer has two layers: the Result fails when the query failed, and the optional inside is
  // empty when nothing is registered. The outer one must be tested first, and having no
  // registration is still ok.
  if (!answer) {
    item.status = k_status_warn;
    item.detail = lang.text(k_installed_unknown);
  } else if (*answer) {
    item.detail = **answer;
  } else {
    item.detail = lang.text(k_installed_none);
  }
  return item;
}

std::optional<EnvCheck> cache_item(App& app, RunLanguage lang) {
  const std::string_view arch = detect_cpu_arch();
  auto package = sources::package_file_for_arch(app, arch);
  if (!package) return std::nullopt;
  std::error_code error;
  // symlink_status looks at the path itself, so a link is seen as a link and left out instead of
  // being verified through its target. The error_code form keeps a file system error from
  // throwing.
  const auto type = std::filesystem::symlink_status(package->path, error).type();
  if (error || type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::directory ||
      type == std::filesystem::file_type::symlink) {
    return std::nullopt;
  }
  EnvCheck item{.id = "cache", .title = lang.text(k_cache_title), .detail = {}, .status = k_status_ok};
  auto verified = install::verify_package_file(package->path, arch);
  if (verified) {
    item.detail = fmt::format("{} v{}", verified->identity, verified->version);
  } else {
    // A package that does not verify is a warning led by the error code, since a new download can
    // replace it.
    item.status = k_status_warn;
    item.detail = fmt::format("{} · {}", verified.error().code, lang.text(k_cache_recheck));
  }
  return item;
}

ProvisioningAnswer probe_provisioning(bool admin) {
  // The default member values already say "not_checked", so changing that default changes what a
  // run without administrator rights reports.
  if (!admin) return {};
  auto versions = install::query_provisioned_versions();
  if (!versions) return ProvisioningAnswer{.state = "unknown", .version = std::nullopt};
  if (!*versions) return ProvisioningAnswer{.state = "absent", .version = std::nullopt};
  return ProvisioningAnswer{.state = "provisioned", .version = **versions};
}

}  // namespace qn::diagnostics
