#include "sources/store_cache.hpp"

#include <fmt/format.h>

#include "core/text_util.hpp"
#include "sources/store_normalize.hpp"

namespace qn::sources {

StoreSlot* store_slot(std::string_view normalized_arch) {
  // Never destroyed: detached threads may still read them while the process ends.
  static auto* x64 = new StoreSlot;
  static auto* arm64 = new StoreSlot;
  if (normalized_arch == "x64") return x64;
  if (normalized_arch == "arm64") return arm64;
  return nullptr;
}

std::optional<StorePackagePick> read_store_cache(std::string_view arch) {
  const auto normalized = normalize_arch(arch);
  if (!normalized) return std::nullopt;
  StoreSlot* slot = store_slot(*normalized);
  std::unique_lock lock(slot->mutex, std::try_to_lock);
  if (!lock.owns_lock() || !slot->entry || !is_fresh(slot->entry->stored, cache_now())) return std::nullopt;
  return slot->entry->pick;
}

std::string store_cache_key(const StorePackagePick& pick) {
  return fmt::format("store:{}:{}", ascii_lower(pick.package_full_name), pick.sha256);
}

std::string store_cache_key(const StoreDownload& download) {
  return fmt::format("store:{}:{}", ascii_lower(download.package_full_name), download.sha256);
}

}  // namespace qn::sources
