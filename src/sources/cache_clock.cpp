#include "sources/cache_clock.hpp"

#include <atomic>

namespace qn::sources {
namespace {

std::atomic<CacheInstant (*)()> g_clock{nullptr};

}  // namespace

CacheInstant cache_now() {
  auto* clock = g_clock.load();
  return clock != nullptr ? clock() : std::chrono::steady_clock::now();
}

void set_cache_clock(CacheInstant (*now)()) { g_clock.store(now); }

bool is_fresh(CacheInstant stored, CacheInstant now) {
  if (stored >= now) return true;
  return std::chrono::duration_cast<std::chrono::seconds>(now - stored).count() <= 29;
}

}  // namespace qn::sources
