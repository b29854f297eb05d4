#include "sources/cache_clock.hpp"

#include <gtest/gtest.h>

namespace qn::sources {
namespace {

using namespace std::chrono_literals;

TEST(CacheFreshness, AgeInWholeSecondsAtMost29) {
  const CacheInstant stored{std::chrono::hours(1)};
  EXPECT_TRUE(is_fresh(stored, stored));
  EXPECT_TRUE(is_fresh(stored, stored + 29999ms));
  EXPECT_TRUE(is_fresh(stored, stored + 29900ms));
  EXPECT_FALSE(is_fresh(stored, stored + 30000ms));
  EXPECT_FALSE(is_fresh(stored, stored + 1h));
  EXPECT_TRUE(is_fresh(stored, stored - 5s));  // an instant ahead of now counts as age 0
}

CacheInstant fixed_now() { return CacheInstant(std::chrono::seconds(42)); }

TEST(CacheFreshness, TheClockCanBeReplacedAndRestored) {
  set_cache_clock(&fixed_now);
  EXPECT_EQ(cache_now(), fixed_now());
  set_cache_clock(nullptr);
  EXPECT_NE(cache_now(), fixed_now());
}

}  // namespace
}  // namespace qn::sources
