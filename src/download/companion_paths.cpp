#include "download/companion_paths.hpp"

#include <nlohmann/json.hpp>

namespace qn::download {
namespace {

std::filesystem::path with_extension(const std::filesystem::path& package, const char* extension) {
  std::filesystem::path path = package;
  path.replace_extension(extension);
  return path;
}

}  // namespace

CompanionPaths companion_paths(const std::filesystem::path& package) {
  return CompanionPaths{.package = package,
                        .part = with_extension(package, "part"),
                        .part_etag = with_extension(package, "part.etag"),
                        .segments = with_extension(package, "segments.json"),
                        .etag = with_extension(package, "etag"),
                        .sha256 = with_extension(package, "sha256")};
}

}  // namespace qn::download
