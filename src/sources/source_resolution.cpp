#include "sources/source_resolution.hpp"

#include <functional>
#include <thread>

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/ui_language.hpp"
#include "core/versions.hpp"
#include "net/http_client.hpp"
#include "sources/cdn_probe.hpp"
#include "sources/package_files.hpp"
#include "sources/store_cache.hpp"
#include "sources/store_normalize.hpp"

namespace qn::sources {
namespace {

constexpr Text k_unsupported{"不支持的 CPU 架构", "Unsupported CPU architecture"};
constexpr Text k_no_package_hint{"当前架构没有对应的官方安装包。", "No official package is available for this CPU architecture."};

std::string failure_text(const CmdError& error) { return fmt::format("{} {}", error.message, error.hint); }

// One probe on a thread of its own. A probe that throws gives "probe panicked"; when no thread
// can be started the probe runs on the caller's thread instead.
template <class T>
class ProbeThread {
 public:
  explicit ProbeThread(std::function<std::expected<T, std::string>()> body) : body_(std::move(body)) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (...) {
      run();
    }
  }
  ProbeThread(const ProbeThread&) = delete;
  ProbeThread& operator=(const ProbeThread&) = delete;
  ~ProbeThread() {
    if (thread_.joinable()) thread_.join();
  }

  std::expected<T, std::string> join() {
    if (thread_.joinable()) thread_.join();
    return std::move(result_);
  }

 private:
  void run() {
    try {
      result_ = body_();
    } catch (...) {
      result_ = std::unexpected(std::string("probe panicked"));
    }
  }

  std::function<std::expected<T, std::string>()> body_;
  std::expected<T, std::string> result_ = std::unexpected(std::string("probe panicked"));
  std::thread thread_;
};

bool language_is_english() { return ui_language_code() == "en"; }

}  // namespace

std::expected<StorePackagePick, std::string> lookup_store_source(std::string_view arch) {
  const auto normalized = normalize_arch(arch);
  if (!normalized) return std::unexpected(fmt::format("{} {}", pick(k_unsupported), arch));
  StoreSlot* slot = store_slot(*normalized);
  std::lock_guard lock(slot->mutex);
  if (slot->entry && is_fresh(slot->entry->stored, cache_now())) return slot->entry->pick;
  auto client = net::shared_client(net::ClientKind::store_api);
  if (!client) return std::unexpected(failure_text(client.error()));
  auto picked = query_display_catalog(*normalized);
  if (!picked) return std::unexpected(failure_text(picked.error()));
  slot->entry = StoreCacheEntry{.stored = cache_now(), .pick = *picked};
  return std::move(*picked);
}

Result<SourceProbe> resolve_sources(std::string_view arch) {
  const auto normalized = normalize_arch(arch);
  if (!normalized) return std::unexpected(new_cmd_error("NO_PACKAGE", pick(k_unsupported), pick(k_no_package_hint)));
  const std::string url = *cdn_url_for_token(*normalized);
  ProbeThread<CdnHeadInfo> cdn([url] { return probe_cdn_source(url); });
  ProbeThread<StorePackagePick> store([arch = *normalized] { return lookup_store_source(arch); });
  SourceProbe probe{.cdn = cdn.join(), .store = store.join()};
  return probe;
}

std::optional<ResolvedSource> resolve_and_choose(std::string_view arch) {
  auto probe = resolve_sources(arch);
  if (!probe) return std::nullopt;
  const SourceChoice choice = choose_source(*probe, language_is_english());
  if (std::holds_alternative<BothFailed>(choice)) return std::nullopt;
  if (const auto* bare = std::get_if<CdnWithoutVersion>(&choice)) {
    return ResolvedSource{.source = PackageSource::ostrel, .version = std::nullopt, .validator = bare->etag};
  }
  const auto& chosen = std::get<Chosen>(choice);
  if (chosen.source == PackageSource::store) {
    return ResolvedSource{.source = PackageSource::store, .version = chosen.version, .validator = store_cache_key(*chosen.store)};
  }
  return ResolvedSource{.source = PackageSource::ostrel,
                        .version = chosen.version,
                        .validator = chosen.cdn ? chosen.cdn->etag : std::nullopt};
}

std::optional<StorePackagePick> cached_store_preferred(std::string_view arch) {
  auto store = read_store_cache(arch);
  if (!store) return std::nullopt;
  const auto url = cdn_url_for_token(arch);
  if (!url) return store;
  const auto cdn = read_cdn_cache(*url);
  if (!cdn || !cdn->version || !parse_package_version(*cdn->version)) return store;
  const auto order = compare_versions(store->version_text, *cdn->version);
  if (order && *order == std::strong_ordering::greater) return store;
  return std::nullopt;
}

bool has_preferred_store_cache(std::string_view arch) { return cached_store_preferred(arch).has_value(); }

void reset_source_caches_for_tests() {
  invalidate_arch_caches("x64");
  invalidate_arch_caches("arm64");
}

void invalidate_arch_caches(std::string_view arch) {
  if (auto url = cdn_url_for_token(arch)) invalidate_cdn_cache(*url);
  if (auto normalized = normalize_arch(arch)) {
    StoreSlot* slot = store_slot(*normalized);
    std::lock_guard lock(slot->mutex);
    slot->entry.reset();
  }
}

}  // namespace qn::sources
