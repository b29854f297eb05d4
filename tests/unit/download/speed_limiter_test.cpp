#include "download/speed_limiter.hpp"

#include <thread>

#include <gtest/gtest.h>

namespace qn::download {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SpeedLimiter, NoCapNoPacing) {
  DownloadState state;
  EXPECT_TRUE(pace_block(state, 262144, 100ms));
  EXPECT_FALSE(state.limiter.has_value());
}

TEST(SpeedLimiter, OneDeadlineForAllConnections) {
  DownloadState state;
  state.limit = 4 * 1024 * 1024;  // 4 MiB/s for everything together
  const auto start = Clock::now();
  // Two connections of eight 64 KiB blocks each: 1 MiB in all.
  std::vector<std::thread> connections;
  for (int c = 0; c < 2; ++c) {
    connections.emplace_back([&] {
      for (int i = 0; i < 8; ++i) ASSERT_TRUE(pace_block(state, 65536, 100ms));
    });
  }
  for (auto& connection : connections) connection.join();
  const auto elapsed = Clock::now() - start;
  std::lock_guard lock(state.limiter_mutex);
  ASSERT_TRUE(state.limiter.has_value());
  // The deadline moved on by the whole megabyte's share of the cap: 250 ms.
  EXPECT_GE(*state.limiter - start, 250ms);
  EXPECT_LT(*state.limiter - start, 400ms);
  EXPECT_GE(elapsed, 200ms);
}

TEST(SpeedLimiter, AStopEndsThePacing) {
  DownloadState state;
  state.limit = 1024;  // a second per KiB
  state.cancel = true;
  auto paced = pace_block(state, 65536, 100ms);
  ASSERT_FALSE(paced);
  EXPECT_EQ(paced.error().code, "PAUSED");
}

}  // namespace
}  // namespace qn::download
