#pragma once
// Writes MSIX packages for the simulated machine: a zip archive (libzip) with AppxManifest.xml
// naming the identity, padding payload up to an exact size, AppxBlockMap.xml,
// [Content_Types].xml and, when a signer is given, AppxSignature.p7x (msix_signature.hpp).
// Test infrastructure only; the product never links it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "served_app.hpp"
#include "signing_identity.hpp"

namespace qn::world {

struct MsixRecipe {
  std::string name = std::string(k_package_name);
  std::string publisher = std::string(k_publisher_dn);
  std::string version = "1.0.0.0";
  std::string arch = "x64";
  // The exact size of the archive in bytes; 0 for the smallest archive.
  std::uint64_t size = 0;
  // A manifest text in place of the one made from the identity.
  std::optional<std::string> manifest;
  // More payload files (archive name, bytes), listed in the block map and signed.
  std::vector<std::pair<std::string, std::string>> extra_entries;
};

struct BuiltMsix {
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::string sha256;  // lower-case hexadecimal of the file
};

// Writes the package atomically (a temporary file renamed over `out`). Without a signer the
// package carries no signature entry.
std::expected<BuiltMsix, std::string> build_msix(const std::filesystem::path& out, const MsixRecipe& recipe,
                                                 const SigningIdentity* signer);

}  // namespace qn::world
