#pragma once
// The choice between the vendor CDN and the Microsoft Store for one architecture.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "sources/cdn_probe.hpp"
#include "sources/store_catalog.hpp"

namespace qn::sources {

enum class PackageSource { ostrel, store };

std::string_view source_key(PackageSource source);    // "ostrel" / "store"
std::string_view source_label(PackageSource source);  // "Ostrel CDN" / "Microsoft Store"
std::string source_long_label(PackageSource source);  // the label, " · " and the host

struct SourceProbe {
  std::expected<CdnHeadInfo, std::string> cdn;
  std::expected<StorePackagePick, std::string> store;
};

struct ChosenCdnPart {
  std::uint64_t latency_ms = 0;
  std::optional<std::string> version;
  std::optional<std::string> etag;

  bool operator==(const ChosenCdnPart&) const = default;
};

struct Chosen {
  PackageSource source = PackageSource::ostrel;
  std::string version;
  std::optional<ChosenCdnPart> cdn;
  std::optional<StorePackagePick> store;
  std::optional<PackageSource> degraded_source;
  std::optional<std::string> degraded_reason;
};

struct CdnWithoutVersion {
  std::optional<std::string> etag;
  PackageSource degraded_source = PackageSource::store;
  std::string degraded_reason;
};

struct BothFailed {
  std::string cdn_reason;
  std::string store_reason;
};

using SourceChoice = std::variant<Chosen, CdnWithoutVersion, BothFailed>;

SourceChoice choose_source(const SourceProbe& probe, bool english);

// The short reason of a failure text, in the language the flag names.
std::string classify_source_error(std::string_view failure, bool english);

}  // namespace qn::sources
