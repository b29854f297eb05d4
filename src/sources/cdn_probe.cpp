#include "sources/cdn_probe.hpp"

#include <charconv>

#include <fmt/format.h>

#include "core/text_util.hpp"
#include "core/try.hpp"
#include "sources/package_files.hpp"
#include "sources/store_normalize.hpp"

namespace qn::sources {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds k_probe_timeout{15000};

// The two package slots live as long as the process and are never destroyed.
CdnSlot* package_slot(std::string_view url) {
  static auto* x64 = new CdnSlot;
  static auto* arm64 = new CdnSlot;
  if (url == cdn_package_url_x64()) return x64;
  if (url == cdn_package_url_arm64()) return arm64;
  return nullptr;
}

bool is_visible_text(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (!(byte == '\t' || (byte >= 0x20 && byte <= 0x7E))) return false;
  }
  return true;
}

std::uint64_t elapsed_ms(CacheInstant start, CacheInstant now) {
  if (now < start) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<milliseconds>(now - start).count());
}

}  // namespace

std::optional<std::string> present_header_value(const net::HttpHead& head, std::string_view name) {
  auto value = head.header(name);
  if (!value || !is_visible_text(*value)) return std::nullopt;
  const std::string_view trimmed = trim_ws(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::uint64_t parse_cdn_content_length(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

CdnHeadInfo read_cdn_head_info(const net::HttpHead& head, std::uint64_t latency_ms) {
  CdnHeadInfo info;
  info.latency_ms = latency_ms;
  info.version = present_header_value(head, "x-ms-meta-package_version");
  info.etag = present_header_value(head, "etag");
  const auto length = present_header_value(head, "content-length");
  info.content_length = length ? parse_cdn_content_length(*length) : 0;
  info.status = static_cast<std::uint16_t>(head.status);
  const auto ranges = present_header_value(head, "accept-ranges");
  info.accept_ranges = !(ranges && equals_ascii_ci(*ranges, "none"));
  return info;
}

CdnHeadInfo clone_cdn_head_info(const CdnHeadInfo& info) {
  CdnHeadInfo copy;
  copy.latency_ms = info.latency_ms;
  copy.version = info.version;
  copy.etag = info.etag;
  copy.content_length = info.content_length;
  copy.status = info.status;
  copy.accept_ranges = info.accept_ranges;
  return copy;
}

Result<CdnHeadInfo> probe_cdn_head(std::string_view url, CdnSlot& slot) {
  std::lock_guard lock(slot.mutex);
  if (slot.entry && slot.entry->url == url && is_fresh(slot.entry->stored, cache_now())) {
    return clone_cdn_head_info(slot.entry->info);
  }
  const auto start = cache_now();
  auto client = QN_TRY(net::shared_client(net::ClientKind::download));

  net::HttpRequest request;
  request.method = "HEAD";
  request.url = std::string(url);
  request.timeout = k_probe_timeout;
  auto response = client->fetch(request, 0);
  if (!response) return std::unexpected(cdn_network_error(response.error()));

  const auto now = cache_now();
  CdnHeadInfo info = read_cdn_head_info(response->head, elapsed_ms(start, now));
  if (info.status >= 200 && info.status <= 299) {
    slot.entry = CdnCacheEntry{.url = std::string(url), .stored = now, .info = clone_cdn_head_info(info)};
  }
  return info;
}

Result<CdnHeadInfo> probe_cdn_url(std::string_view url) {
  if (CdnSlot* slot = package_slot(url)) return probe_cdn_head(url, *slot);
  CdnSlot private_slot;
  return probe_cdn_head(url, private_slot);
}

std::optional<CdnHeadInfo> read_cdn_cache(std::string_view url) {
  CdnSlot* slot = package_slot(url);
  if (slot == nullptr) return std::nullopt;
  std::unique_lock lock(slot->mutex, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  if (!slot->entry || slot->entry->url != url || !is_fresh(slot->entry->stored, cache_now())) return std::nullopt;
  return clone_cdn_head_info(slot->entry->info);
}

void invalidate_cdn_cache(std::string_view url) {
  CdnSlot* slot = package_slot(url);
  if (slot == nullptr) return;
  std::lock_guard lock(slot->mutex);
  if (slot->entry && slot->entry->url == url) slot->entry.reset();
}

std::expected<CdnHeadInfo, std::string> probe_cdn_source(std::string_view url) {
  auto info = probe_cdn_url(url);
  if (!info) return std::unexpected(fmt::format("{} {}", info.error().message, info.error().hint));
  if (info->status < 200 || info->status > 299) return std::unexpected(fmt::format("HTTP {}", info->status));
  if (info->version && !parse_package_version(*info->version)) info->version.reset();
  return std::move(*info);
}

}  // namespace qn::sources
