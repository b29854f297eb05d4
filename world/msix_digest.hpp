#pragma once
// What a package signature covers: the name, size and SHA-256 of the uncompressed content of
// every archive entry except the signature entry itself. The signed document is compact JSON
// {"format": "qn-appx-digests/1", "entries": [{"name", "size", "sha256"}, ...]} with the
// entries sorted by name; the zip framing (headers, order, comment) is not covered.
#include <zip.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qn::world {

inline constexpr std::string_view k_signature_entry = "AppxSignature.p7x";
inline constexpr std::string_view k_digest_format = "qn-appx-digests/1";

struct EntryDigest {
  std::string name;
  std::uint64_t size = 0;
  std::string sha256;  // lower-case hexadecimal

  bool operator==(const EntryDigest&) const = default;
};

struct ArchiveDigests {
  std::vector<EntryDigest> entries;  // sorted by name, the signature entry left out
  int signature_entries = 0;
};

std::string digest_document(std::vector<EntryDigest> entries);
std::expected<std::vector<EntryDigest>, std::string> parse_digest_document(std::string_view text);

// Reads every entry of `archive`, opened from `package`; the signature entries are counted, not
// hashed. The entries are hashed side by side on up to eight threads, each reading `package`
// through an archive of its own.
std::expected<ArchiveDigests, std::string> archive_digests(zip_t* archive, const std::filesystem::path& package);

}  // namespace qn::world
