#include "download/cache_freshness.hpp"

#include "core/versions.hpp"
#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"

namespace qn::download {

bool is_cached_stale(const std::filesystem::path& package, const sources::ResolvedSource& source,
                     const ManifestVersionReader& read_manifest_version) {
  if (source.version) {
    if (!read_manifest_version) return true;
    auto manifest = read_manifest_version(package);
    if (!manifest) return true;
    const auto order = compare_versions(*source.version, *manifest);
    return order && *order == std::strong_ordering::greater;
  }
  const auto stored = read_sidecar(companion_paths(package).etag);
  return stored && source.validator && *stored != *source.validator;
}

}  // namespace qn::download
