#pragma once
// The identity of an MSIX package, read from the AppxManifest.xml inside the archive. Only
// reading and its syntax checks live here; whether the identity is the served app's is
// decided by package verification.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn::install {

// Each member is the value of one attribute of the manifest's Identity element (normalised
// and with its references resolved as XML prescribes), or empty when the attribute is absent.
struct ManifestIdentity {
  std::string name;
  std::string publisher;
  std::string version;  // always passes is_dotted_version in a returned record
  std::string processor_architecture;

  bool operator==(const ManifestIdentity&) const = default;
};

// The manifest entry is read up to one byte past 1 MiB; a larger manifest is refused.
inline constexpr std::size_t k_manifest_size_limit = 1024 * 1024;

// Fails with IO_ERROR, BAD_PATH, BAD_PACKAGE or BAD_MANIFEST. The file is closed and every
// buffer released on every path; nothing is logged.
Result<ManifestIdentity> read_msix_manifest(const std::filesystem::path& path);

// BAD_PATH for a pipe, socket or device where a package file should be; every reader of a
// package refuses one before opening it.
CmdError package_not_regular_error();

// A four-part package version: exactly four dot-separated parts of ASCII digits (leading
// zeros allowed), each at most 65535. Blanks, signs and empty parts make it false.
bool is_dotted_version(std::string_view text);

}  // namespace qn::install
