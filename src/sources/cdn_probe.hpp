#pragma once
// The vendor CDN HEAD probe and its 30-second cache of the two package addresses.
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"
#include "net/http_client.hpp"
#include "sources/cache_clock.hpp"

namespace qn::sources {

struct CdnHeadInfo {
  std::uint64_t latency_ms = 0;  // start of the probe to the response head
  std::optional<std::string> version;  // x-ms-meta-package_version
  std::optional<std::string> etag;
  std::uint64_t content_length = 0;  // 0 when absent or not a number
  std::uint16_t status = 0;
  bool accept_ranges = true;  // false only for "none"

  bool operator==(const CdnHeadInfo&) const = default;
};

struct CdnCacheEntry {
  std::string url;
  CacheInstant stored;
  CdnHeadInfo info;
};

// One probe at a time per slot: the lock is held through the network request.
struct CdnSlot {
  std::mutex mutex;
  std::optional<CdnCacheEntry> entry;
};

Result<CdnHeadInfo> probe_cdn_url(std::string_view url);
Result<CdnHeadInfo> probe_cdn_head(std::string_view url, CdnSlot& slot);

// Never waits and never touches the network.
std::optional<CdnHeadInfo> read_cdn_cache(std::string_view url);
void invalidate_cdn_cache(std::string_view url);

CdnHeadInfo clone_cdn_head_info(const CdnHeadInfo& info);

// The CDN side of the source resolution; the error is a failure text.
std::expected<CdnHeadInfo, std::string> probe_cdn_source(std::string_view url);

// The probe's reading of a response head.
CdnHeadInfo read_cdn_head_info(const net::HttpHead& head, std::uint64_t latency_ms);

// A header value as the probe counts it: visible ASCII, blanks and tabs, not blank; trimmed.
std::optional<std::string> present_header_value(const net::HttpHead& head, std::string_view name);

// An unsigned 64-bit decimal with an optional leading "+"; anything else gives 0.
std::uint64_t parse_cdn_content_length(std::string_view text);

}  // namespace qn::sources
