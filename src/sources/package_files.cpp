#include "sources/package_files.hpp"

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/pkg_dir.hpp"
#include "core/try.hpp"
#include "net/service_hosts.hpp"

namespace qn::sources {
namespace {

constexpr Text k_unsupported{"不支持的 CPU 架构", "Unsupported CPU architecture"};
constexpr Text k_unsupported_hint{"当前架构 {} 仅支持 x64 / ARM64", "Architecture {} is not supported (x64 / ARM64 only)"};

struct PackageEntry {
  std::string_view file;
  std::string_view path;
};

constexpr PackageEntry k_x64{"Quillon-x64.msix", "/pavik-app-prod/Quillon-x64.msix"};
constexpr PackageEntry k_arm64{"Quillon-arm64.msix", "/pavik-app-prod/Quillon-arm64.msix"};
constexpr PackageEntry k_license{"Quillon-License.xml", "/pavik-app-prod/Quillon-License.xml"};

std::optional<PackageEntry> entry_for_token(std::string_view arch) {
  if (arch == "x64" || arch == "x86_64") return k_x64;
  if (arch == "arm64" || arch == "aarch64") return k_arm64;
  return std::nullopt;
}

std::string cdn_url(const PackageEntry& entry) { return fmt::format("https://{}{}", net::k_vendor_cdn_host, entry.path); }

}  // namespace

std::string cdn_package_url_x64() { return cdn_url(k_x64); }
std::string cdn_package_url_arm64() { return cdn_url(k_arm64); }
std::string cdn_license_url() { return cdn_url(k_license); }

std::optional<std::string> cdn_url_for_token(std::string_view arch) {
  auto entry = entry_for_token(arch);
  if (!entry) return std::nullopt;
  return cdn_url(*entry);
}

std::optional<std::string> package_file_name_for_token(std::string_view arch) {
  auto entry = entry_for_token(arch);
  if (!entry) return std::nullopt;
  return std::string(entry->file);
}

Result<PackageFile> package_file_for_arch(App& app, std::string_view arch) {
  auto entry = entry_for_token(arch);
  if (!entry) {
    return std::unexpected(new_cmd_error("UNSUPPORTED_ARCH", pick(k_unsupported), pick_format(k_unsupported_hint, arch)));
  }
  auto dir = QN_TRY(resolve_pkg_dir(app));
  return PackageFile{.url = cdn_url(*entry), .path = dir / std::string(entry->file)};
}

}  // namespace qn::sources
