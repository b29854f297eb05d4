#pragma once
// The companion files of a package: its path with the extension `msix` replaced.
#include <filesystem>

namespace qn::download {

struct CompanionPaths {
  std::filesystem::path package;
  std::filesystem::path part;       // Quillon-x64.part
  std::filesystem::path part_etag;  // Quillon-x64.part.etag
  std::filesystem::path segments;   // Quillon-x64.segments.json
  std::filesystem::path etag;       // Quillon-x64.etag
  std::filesystem::path sha256;     // Quillon-x64.sha256
};

CompanionPaths companion_paths(const std::filesystem::path& package);

}  // namespace qn::download
