#pragma once
// Whether a complete cached package is older than what the sources now offer.
#include <filesystem>

#include "download/download_state.hpp"
#include "sources/source_resolution.hpp"

namespace qn::download {

// With a source version: stale when the manifest cannot be read or is older. Without one:
// stale only when both the `etag` companion and the source's validator exist and differ.
bool is_cached_stale(const std::filesystem::path& package, const sources::ResolvedSource& source,
                     const ManifestVersionReader& read_manifest_version);

}  // namespace qn::download
