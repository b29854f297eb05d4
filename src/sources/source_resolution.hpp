#pragma once
// Asking both sources at once, choosing between them, and what the caches still tell.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"
#include "sources/source_choice.hpp"
#include "sources/store_catalog.hpp"

namespace qn::sources {

struct ResolvedSource {
  PackageSource source = PackageSource::ostrel;
  std::optional<std::string> version;
  std::optional<std::string> validator;  // the CDN's ETag, or the Store cache key
};

// Blocks for the slower of the two probes, which run on two threads.
Result<SourceProbe> resolve_sources(std::string_view arch);

// The Store side of the resolution; the error is a failure text.
std::expected<StorePackagePick, std::string> lookup_store_source(std::string_view arch);

std::optional<ResolvedSource> resolve_and_choose(std::string_view arch);

// The cached Store pick when it still beats the cached CDN answer.
std::optional<StorePackagePick> cached_store_preferred(std::string_view arch);
bool has_preferred_store_cache(std::string_view arch);

// Drops the cached CDN answer and the Store entry of that architecture.
void invalidate_arch_caches(std::string_view arch);

// Tests only: every source cache empty, as at the start of the process.
void reset_source_caches_for_tests();

}  // namespace qn::sources
