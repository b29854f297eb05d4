#include "download/resumable_estimate.hpp"

#include <algorithm>
#include <limits>

#include "download/cache_freshness.hpp"
#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"
#include "download/segment_plan.hpp"
#include "download/segments_readings.hpp"
#include "sources/source_resolution.hpp"
#include "sources/store_cache.hpp"

namespace qn::download {
namespace {

constexpr std::uint64_t k_default_need = 1'610'612'736;  // 1.5 GiB
constexpr std::uint64_t k_headroom = 67'108'864;         // 64 MiB

std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t without_saved_bytes(std::uint64_t length) { return std::max(add_saturating(length, k_headroom), k_default_need); }

bool has_no_error(const std::filesystem::path& path) { return check_cache_file(path).has_value(); }

// The bytes of the answered file already on disk, when the companions prove they are its.
std::optional<std::uint64_t> saved_bytes_of(const std::filesystem::path& package, const sources::CdnHeadInfo& answer) {
  const std::uint64_t length = answer.content_length;
  const auto etag = strong_etag(answer.etag);
  if (!etag || !answer.accept_ranges || length == 0) return std::nullopt;
  const CompanionPaths paths = companion_paths(package);
  auto part = check_cache_file(paths.part);
  if (!part || !part->present || !has_no_error(paths.part_etag) || !has_no_error(paths.etag)) return std::nullopt;
  if (read_validator(package) != *etag) return std::nullopt;
  auto segments = check_cache_file(paths.segments);
  if (!segments) return std::nullopt;
  if (segments->present) {
    const SegmentsFileRead file = read_segments_file(paths.segments);
    if (file.state != SegmentsFileRead::State::present) return std::nullopt;
    return estimated_saved_bytes(file.bytes, length, *etag, part->size);
  }
  if (part->size < length) return part->size;
  return std::nullopt;
}

}  // namespace

std::uint64_t estimate_resumable_bytes(const std::filesystem::path& package,
                                       const std::optional<sources::CdnHeadInfo>& given,
                                       const ManifestVersionReader& read_manifest_version) {
  std::optional<sources::CdnHeadInfo> answer;
  if (given && given->status >= 200 && given->status <= 299) answer = given;

  auto cached = find_complete_package(package);
  if (cached && cached->complete) {
    if (!answer) return 0;
    const sources::ResolvedSource source{.source = sources::PackageSource::ostrel,
                                         .version = answer->version,
                                         .validator = answer->etag};
    if (!is_cached_stale(package, source, read_manifest_version)) return 0;
  } else if (!answer) {
    return k_default_need;
  }

  const std::uint64_t length = answer->content_length;
  const auto done = saved_bytes_of(package, *answer);
  if (!done) return without_saved_bytes(length);
  const std::uint64_t rest = length > *done ? length - *done : 0;
  const std::uint64_t need = add_saturating(rest, k_headroom);
  return *done == 0 ? std::max(need, k_default_need) : need;
}

std::uint64_t probe_resumable_bytes(std::string_view arch, std::string_view url, const std::filesystem::path& package,
                                    const ManifestVersionReader& read_manifest_version) {
  if (auto pick = sources::cached_store_preferred(arch)) {
    sources::CdnHeadInfo answer;
    answer.status = 200;
    answer.version = pick->version_text;
    answer.etag = sources::store_cache_key(*pick);
    answer.content_length = pick->max_download_size;
    answer.accept_ranges = pick->max_download_size != 0;
    return estimate_resumable_bytes(package, answer, read_manifest_version);
  }
  return estimate_resumable_bytes(package, sources::read_cdn_cache(url), read_manifest_version);
}

}  // namespace qn::download
