#include "sources/source_choice.hpp"

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/text_util.hpp"
#include "core/versions.hpp"
#include "net/service_hosts.hpp"
#include "sources/store_normalize.hpp"

namespace qn::sources {
namespace {

constexpr Text k_timed_out{"连接超时", "timed out"};
constexpr Text k_syncing{"目录同步中", "catalog syncing"};
constexpr Text k_unreachable{"暂不可达", "unreachable"};
constexpr Text k_unavailable{"不可用", "unavailable"};
constexpr Text k_missing_version{"未返回版本号", "missing version metadata"};

std::string reason(const Text& text, bool english) { return std::string(english ? text.en : text.zh); }

// "HTTP " and the digits after the first "HTTP " that a digit follows.
std::optional<std::string> http_status_reason(std::string_view failure) {
  for (auto at = failure.find("HTTP "); at != std::string_view::npos; at = failure.find("HTTP ", at + 1)) {
    size_t end = at + 5;
    while (end < failure.size() && failure[end] >= '0' && failure[end] <= '9') ++end;
    if (end > at + 5) return std::string(failure.substr(at, end - at));
  }
  return std::nullopt;
}

std::optional<std::string> usable_cdn_version(const CdnHeadInfo& info) {
  if (!info.version || !parse_package_version(*info.version)) return std::nullopt;
  return info.version;
}

ChosenCdnPart cdn_part(const CdnHeadInfo& info) {
  return ChosenCdnPart{.latency_ms = info.latency_ms, .version = usable_cdn_version(info), .etag = info.etag};
}

}  // namespace

std::string_view source_key(PackageSource source) { return source == PackageSource::store ? "store" : "ostrel"; }

std::string_view source_label(PackageSource source) {
  return source == PackageSource::store ? "Microsoft Store" : "Ostrel CDN";
}

std::string source_long_label(PackageSource source) {
  return fmt::format("{} · {}", source_label(source),
                     source == PackageSource::store ? net::k_store_download_host : net::k_vendor_cdn_host);
}

std::string classify_source_error(std::string_view failure, bool english) {
  const std::string lower = ascii_lower(failure);
  if (lower.find("timed out") != std::string::npos || lower.find("timeout") != std::string::npos) {
    return reason(k_timed_out, english);
  }
  if (auto status = http_status_reason(failure)) return *status;
  if (lower.find("out of sync") != std::string::npos || failure.find("暂未同步") != std::string_view::npos ||
      failure.find("哈希不一致") != std::string_view::npos) {
    return reason(k_syncing, english);
  }
  return reason(k_unreachable, english);
}

SourceChoice choose_source(const SourceProbe& probe, bool english) {
  const bool store_answered = probe.store.has_value();
  const bool store_has_version = store_answered && parse_package_version(probe.store->version_text).has_value();
  const auto store_reason = [&] {
    return store_answered ? reason(k_unavailable, english) : classify_source_error(probe.store.error(), english);
  };

  if (!probe.cdn) {
    const std::string cdn_reason = classify_source_error(probe.cdn.error(), english);
    if (!store_has_version) return BothFailed{.cdn_reason = cdn_reason, .store_reason = store_reason()};
    return Chosen{.source = PackageSource::store,
                  .version = probe.store->version_text,
                  .cdn = std::nullopt,
                  .store = *probe.store,
                  .degraded_source = PackageSource::ostrel,
                  .degraded_reason = cdn_reason};
  }

  const auto cdn_version = usable_cdn_version(*probe.cdn);
  if (!store_has_version) {
    if (!cdn_version) {
      return CdnWithoutVersion{.etag = probe.cdn->etag, .degraded_source = PackageSource::store, .degraded_reason = store_reason()};
    }
    return Chosen{.source = PackageSource::ostrel,
                  .version = *cdn_version,
                  .cdn = cdn_part(*probe.cdn),
                  .store = std::nullopt,
                  .degraded_source = PackageSource::store,
                  .degraded_reason = store_reason()};
  }

  if (!cdn_version) {
    return Chosen{.source = PackageSource::store,
                  .version = probe.store->version_text,
                  .cdn = cdn_part(*probe.cdn),
                  .store = *probe.store,
                  .degraded_source = PackageSource::ostrel,
                  .degraded_reason = reason(k_missing_version, english)};
  }
  const auto order = compare_versions(probe.store->version_text, *cdn_version);
  const bool store_newer = order && *order == std::strong_ordering::greater;
  return Chosen{.source = store_newer ? PackageSource::store : PackageSource::ostrel,
                .version = store_newer ? probe.store->version_text : *cdn_version,
                .cdn = cdn_part(*probe.cdn),
                .store = *probe.store,
                .degraded_source = std::nullopt,
                .degraded_reason = std::nullopt};
}

}  // namespace qn::sources
