#pragma once
// The free disk space a download of a package still needs, shown before a download starts.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "download/download_state.hpp"
#include "sources/cdn_probe.hpp"

namespace qn::download {

// Never fails: anything unreadable or inconsistent leads to the no-saved-bytes figure
// (the larger of the size plus 64 MiB and 1.5 GiB) or, without an answer, 1.5 GiB.
std::uint64_t estimate_resumable_bytes(const std::filesystem::path& package,
                                       const std::optional<sources::CdnHeadInfo>& answer,
                                       const ManifestVersionReader& read_manifest_version);

// The same from cached source answers only; sends no request.
std::uint64_t probe_resumable_bytes(std::string_view arch, std::string_view url, const std::filesystem::path& package,
                                    const ManifestVersionReader& read_manifest_version);

}  // namespace qn::download
