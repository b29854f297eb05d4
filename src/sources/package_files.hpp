#pragma once
// The package file and vendor CDN address of each architecture.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::sources {

struct PackageFile {
  std::string url;             // the vendor CDN address
  std::filesystem::path path;  // the package file in the package directory
};

// The exact tokens x64, x86_64, arm64 and aarch64 only (no trimming, no case folding).
Result<PackageFile> package_file_for_arch(App& app, std::string_view arch);

// The CDN address of the architecture named by one of the exact tokens, else nothing.
std::optional<std::string> cdn_url_for_token(std::string_view arch);

// "Quillon-x64.msix" or "Quillon-arm64.msix" for one of the exact tokens, else nothing.
std::optional<std::string> package_file_name_for_token(std::string_view arch);

// The offline licence document beside the packages on the vendor CDN.
std::string cdn_license_url();

// The two package addresses, x64 first.
std::string cdn_package_url_x64();
std::string cdn_package_url_arm64();

}  // namespace qn::sources
