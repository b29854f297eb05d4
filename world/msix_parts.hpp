#pragma once
// The XML parts of an MSIX package that the builder writes: the manifest with the package
// identity, the block map of the payload files and the content types.
#include <cstdint>
#include <string>
#include <vector>

namespace qn::world {

struct MsixIdentity {
  std::string name;
  std::string publisher;
  std::string version;
  std::string arch;
};

inline constexpr std::uint64_t k_block_size = 65536;

struct BlockMapFile {
  std::string name;  // archive name; written with backslashes as MSIX does
  std::uint64_t size = 0;
  std::uint64_t local_header_size = 0;
  std::vector<std::string> block_hashes;  // Base64 SHA-256 of each 64 KiB block
};

std::string manifest_text(const MsixIdentity& identity);
std::string block_map_text(const std::vector<BlockMapFile>& files);
std::string content_types_text();

}  // namespace qn::world
