#pragma once
// What the deployment service reads of a package before it registers it: the Identity of
// AppxManifest.xml.
#include <expected>
#include <filesystem>
#include <string>

namespace winsim::powershell {

struct PackageIdentity {
  std::string name;
  std::string publisher;
  std::string version;
  std::string architecture;  // as written; empty for none
};

// The error is why the package cannot be opened as one.
std::expected<PackageIdentity, std::string> read_package_identity(const std::filesystem::path& package);

}  // namespace winsim::powershell
