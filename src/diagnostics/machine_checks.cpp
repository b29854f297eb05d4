#include "diagnostics/machine_checks.hpp"

#include "install/build_gate.hpp"
#include "sources/package_files.hpp"

namespace qn::diagnostics {
namespace {

constexpr Text k_os_title{"操作系统", "Operating System"};
constexpr Text k_os_unreadable{"无法读取系统版本号", "Unable to read Windows build number"};
constexpr Text k_os_supported{"{}{}（Build {}），满足要求", "{}{} (Build {}), supported"};
constexpr Text k_os_too_old{"{}{}（Build {}），版本过低，需要 Build {} 及以上", "{}{} (Build {}), requires Build {} or later"};

constexpr Text k_arch_title{"CPU 架构", "CPU Architecture"};
constexpr Text k_arch_matched{"{}，已自动匹配安装包 {}", "{}, matched package {}"};
constexpr Text k_arch_unsupported{"{} 不受支持（仅支持 x64 / ARM64）", "{} is unsupported (x64 / ARM64 only)"};

constexpr Text k_admin_title{"管理员权限", "Administrator Privileges"};
constexpr Text k_admin_yes{"当前已具备管理员权限", "Running with administrator privileges"};
constexpr Text k_admin_no{"当前为普通权限：通常可直接为当前用户安装，必要时会请求一次提权",
                          "Standard user mode; elevation will be requested once during install if needed"};

}  // namespace

EnvCheck check_os_item(const WindowsVersion& version, RunLanguage lang) {
  EnvCheck item{.id = "os", .title = lang.text(k_os_title), .detail = {}, .status = k_status_fail};
  if (!version.build) {
    item.detail = lang.text(k_os_unreadable);
    return item;
  }
  const std::uint32_t build = *version.build;
  const auto name = windows_release_name(build);
  const auto suffix = display_version_suffix(version);
  if (build >= install::k_lowest_supported_build) {
    item.status = k_status_ok;
    item.detail = lang.format(k_os_supported, name, suffix, build);
  } else {
    item.detail = lang.format(k_os_too_old, name, suffix, build, install::k_lowest_supported_build);
  }
  return item;
}

std::optional<std::string_view> arch_label(std::string_view arch) {
  if (arch == "x64" || arch == "x86_64") return "x64";
  if (arch == "arm64") return "arm64";
  if (arch == "aarch64") return "ARM64";
  return std::nullopt;
}

EnvCheck check_arch_item(std::string_view arch, RunLanguage lang) {
  EnvCheck item{.id = "arch", .title = lang.text(k_arch_title), .detail = {}, .status = k_status_fail};
  const auto label = arch_label(arch);
  const auto package = sources::package_file_name_for_token(arch);
  if (!label || !package) {
    item.detail = lang.format(k_arch_unsupported, arch);
    return item;
  }
  item.status = k_status_ok;
  item.detail = lang.format(k_arch_matched, *label, *package);
  return item;
}

EnvCheck check_admin_item(bool admin, RunLanguage lang) {
  return EnvCheck{.id = "admin",
                  .title = lang.text(k_admin_title),
                  .detail = std::string(lang.text(admin ? k_admin_yes : k_admin_no)),
                  .status = admin ? k_status_ok : k_status_warn};
}

}  // namespace qn::diagnostics
