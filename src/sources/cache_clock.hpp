#pragma once
// The monotonic clock of the source caches, and their freshness rule.
#include <chrono>

namespace qn::sources {

using CacheInstant = std::chrono::steady_clock::time_point;

// steady_clock, unless a test has put a clock of its own in place.
CacheInstant cache_now();

// Tests only: the clock the caches read from now on; null restores steady_clock.
void set_cache_clock(CacheInstant (*now)());

// Fresh while the age in whole seconds is at most 29; an instant ahead of now is age 0.
bool is_fresh(CacheInstant stored, CacheInstant now);

}  // namespace qn::sources
