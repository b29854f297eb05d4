#pragma once
// The Store cache: one slot per architecture holding the last Store pick for 30 seconds, and
// the Store cache key that names a Store delivery file on disk.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "sources/cache_clock.hpp"
#include "sources/store_catalog.hpp"
#include "sources/store_delivery.hpp"

namespace qn::sources {

struct StoreCacheEntry {
  CacheInstant stored;
  StorePackagePick pick;
};

struct StoreSlot {
  std::mutex mutex;
  std::optional<StoreCacheEntry> entry;
};

// The slot of a normalised architecture ("x64" or "arm64"), else null. Process-wide.
StoreSlot* store_slot(std::string_view normalized_arch);

// Never waits: a slot locked at this moment reads as empty.
std::optional<StorePackagePick> read_store_cache(std::string_view arch);

// "store:{lower-case package full name}:{sha256}". A stored-file contract: the download
// engine writes it as the validator of a Store delivery file.
std::string store_cache_key(const StorePackagePick& pick);
std::string store_cache_key(const StoreDownload& download);

}  // namespace qn::sources
