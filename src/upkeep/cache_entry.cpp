/*
 * Builds the JSON entry for one architecture's cached package. File sizes come first and decide
 * what else is read: a package with bytes has its manifest opened for the version, and only a
 * known version is compared with the cached CDN and Store answers. Failures in the helpers turn
 * into 0 or an empty optional, which ends up as null.
 */
#include "upkeep/cache_entry.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/versions.hpp"
#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"
#include "install/manifest_reader.hpp"
#include "platform/entry_facts.hpp"
#include "sources/cdn_probe.hpp"
#include "sources/package_files.hpp"
#include "sources/store_cache.hpp"

namespace qn::upkeep {
namespace {

// Links and folders count 0: their size says nothing about a cached file.
std::uint64_t regular_file_size(const std::filesystem::path& path) {
  auto facts = platform::entry_facts_no_follow(path);
  if (!facts || facts->kind != platform::FileKind::regular) return 0;
  return facts->size;
}

// An unreadable manifest gives no version, which leaves both `version` and `stale` null in the
// entry.
std::optional<std::string> manifest_version(const std::filesystem::path& package) {
  auto identity = install::read_msix_manifest(package);
  if (!identity) return std::nullopt;
  return identity->version;
}

// Empty both when the architecture has no CDN address and when no answer for that address is
// cached.
std::optional<std::string> cached_cdn_version(std::string_view arch) {
  const auto url = sources::cdn_url_for_token(arch);
  if (!url) return std::nullopt;
  auto info = sources::read_cdn_cache(*url);
  if (!info) return std::nullopt;
  return info->version;
}

std::optional<std::string> cached_store_version(std::string_view arch) {
  auto pick = sources::read_store_cache(arch);
  if (!pick) return std::nullopt;
  return pick->version_text;
}

// The CDN wins ties and pairs that cannot be compared. With CDN 1.2.0 and Store 1.3.0 the result
// is the Store's; with 1.2.0 on both sides it is the CDN's. The returned view points into the
// caller's text.
std::optional<std::string_view> remote_version(std::optional<std::string_view> cdn,
                                               std::optional<std::string_view> store) {
  if (cdn && store && compare_versions(*store, *cdn) == std::strong_ordering::greater) return store;
  if (cdn) return cdn;
  return store;
}

nlohmann::json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// Keeps false (known not to be newer) apart from null (not known).
nlohmann::json optional_flag(std::optional<bool> flag) { return flag ? nlohmann::json(*flag) : nlohmann::json(nullptr); }

}  // namespace

bool is_regular_file(const std::filesystem::path& path) {
  auto facts = platform::entry_facts_no_follow(path);
  return facts && facts->kind != platform::FileKind::directory && facts->kind != platform::FileKind::link &&
         facts->kind != platform::FileKind::missing;
}

std::optional<bool> is_newer_known(std::optional<std::string_view> cached, std::optional<std::string_view> cdn,
                                   std::optional<std::string_view> store) {
  const auto remote = remote_version(cdn, store);
  if (!cached || !remote) return std::nullopt;
  const auto order = compare_versions(*remote, *cached);
  // Versions that cannot be ordered give nothing rather than false, so the entry does not claim
  // the package is current.
  if (!order) return std::nullopt;
  return *order == std::strong_ordering::greater;
}

nlohmann::json build_cache_entry(const std::filesystem::path& pkg_dir, Arch arch) {
  const std::string_view name = arch_name(arch);
  const std::string file = *sources::package_file_name_for_token(name);
  const download::CompanionPaths paths = download::companion_paths(pkg_dir / file);
  const std::uint64_t bytes = regular_file_size(paths.package);
  const std::uint64_t partial = regular_file_size(paths.part);
  // Zero bytes also stands for a missing file, a folder or a link, so the manifest reader is not
  // called on those.
  const std::optional<std::string> version = bytes > 0 ? manifest_version(paths.package) : std::nullopt;
  // The recorded progress is capped by what the part file really holds: a count of 500 with a part
  // file of 300 bytes gives 300.
  const std::uint64_t saved = partial > 0 ? std::min(download::count_partial_bytes(paths.package), partial) : 0;
  std::optional<bool> stale;
  if (version) {
    const auto cdn = cached_cdn_version(name);
    const auto store = cached_store_version(name);
    // The views point into `cdn` and `store`, which have to stay alive until the call returns.
    stale = is_newer_known(*version, cdn ? std::optional<std::string_view>(*cdn) : std::nullopt,
                           store ? std::optional<std::string_view>(*store) : std::nullopt);
  }
  return {
      {"arch", name},       {"bytes", bytes}, {"file", file}, {"partial", partial}, {"saved", saved},
      {"stale", optional_flag(stale)}, {"version", optional_text(version)},
  };
}

}  // namespace qn::upkeep
