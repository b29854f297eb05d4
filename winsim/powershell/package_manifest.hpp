#pragma once
// What the deployment service reads of a package before it registers it: the Identity and the
// Application Ids of AppxManifest.xml, and how much room its files take unpacked.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace winsim::powershell {

struct PackageIdentity {
  std::string name;
  std::string publisher;
  std::string version;
  std::string architecture;  // as written; empty for none
};

struct PackageManifest {
  PackageIdentity identity;
  std::vector<std::string> app_ids;  // the Id of every Application, in manifest order
  // The uncompressed sizes of all the archive's entries together: what unpacking writes.
  std::uint64_t unpacked_size = 0;
};

// The error is why the package cannot be opened as one.
std::expected<PackageManifest, std::string> read_package_manifest(const std::filesystem::path& package);

}  // namespace winsim::powershell
