#include "download/write_behind.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file.hpp"
#include "support/temp_dir.hpp"

namespace qn::download {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A flush that counts its calls, can be made to fail, and can be held until released.
struct ScriptedFlush {
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  int fail_from = -1;  // calls from this one on fail
  bool hold = false;

  WriteBehind::Flush function() {
    return [this]() -> platform::OsResult<void> {
      std::unique_lock lock(mutex);
      const int call = calls++;
      changed.notify_all();
      changed.wait_for(lock, 5s, [&] { return !hold; });
      if (fail_from >= 0 && call >= fail_from) return std::unexpected(std::make_error_code(std::errc::io_error));
      return {};
    };
  }
  bool wait_calls(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 5s, [&] { return calls >= count; });
  }
  int count() {
    std::lock_guard lock(mutex);
    return calls;
  }
  void release() {
    std::lock_guard lock(mutex);
    hold = false;
    changed.notify_all();
  }
};

TEST(WriteBehind, FlushesOnceAStepOfNewBytesIsWritten) {
  ScriptedFlush flush;
  WriteBehind behind(flush.function(), 100);
  behind.wrote(60);
  behind.wrote(39);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(flush.count(), 0);  // 99 bytes: below one step
  behind.wrote(1);
  ASSERT_TRUE(flush.wait_calls(1));
  behind.wrote(100);
  ASSERT_TRUE(flush.wait_calls(2));
  EXPECT_TRUE(behind.finish());
  EXPECT_EQ(flush.count(), 2);  // the final flush stays the caller's
}

TEST(WriteBehind, BytesWrittenDuringAFlushMakeTheNextOne) {
  ScriptedFlush flush;
  flush.hold = true;
  WriteBehind behind(flush.function(), 10);
  behind.wrote(10);
  ASSERT_TRUE(flush.wait_calls(1));
  for (int i = 0; i < 5; ++i) behind.wrote(10);  // all while the first flush is under way
  flush.release();
  ASSERT_TRUE(flush.wait_calls(2));
  EXPECT_TRUE(behind.finish());
  EXPECT_EQ(flush.count(), 2);
}

TEST(WriteBehind, TheFirstBackgroundFailureComesBackFromFinish) {
  ScriptedFlush flush;
  flush.fail_from = 1;
  WriteBehind behind(flush.function(), 10);
  behind.wrote(10);
  ASSERT_TRUE(flush.wait_calls(1));
  behind.wrote(10);
  ASSERT_TRUE(flush.wait_calls(2));
  behind.wrote(10);
  ASSERT_TRUE(flush.wait_calls(3));
  auto finished = behind.finish();
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error(), std::make_error_code(std::errc::io_error));
}

TEST(WriteBehind, FinishWithoutAFullStepIsAtOnceAndClean) {
  ScriptedFlush flush;
  WriteBehind behind(flush.function(), 1000);
  behind.wrote(999);
  EXPECT_TRUE(behind.finish());
  behind.wrote(5000);  // after finish nothing starts again
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(flush.count(), 0);
}

TEST(WriteBehind, GoingAwayNeverWaitsForAFlushUnderWay) {
  auto flush = std::make_shared<ScriptedFlush>();
  flush->hold = true;
  const auto start = Clock::now();
  {
    WriteBehind behind([flush] { return flush->function()(); }, 10);
    behind.wrote(10);
    ASSERT_TRUE(flush->wait_calls(1));
  }
  EXPECT_LT(Clock::now() - start, 2s);
  flush->release();  // the flush ends on its own thread, which still holds what it needs
}

TEST(WriteBehind, ARealFileIsFlushedThroughItsOwnHandle) {
  test::TempDir dir;
  auto part = platform::open_file(dir / "Quillon-x64.part", platform::FileOpen::write_truncate);
  ASSERT_TRUE(part);
  WriteBehind behind(*part, 4096);
  const std::string block(4096, 'b');
  ASSERT_TRUE(part->write_all_at(block, 0));
  behind.wrote(block.size());
  ASSERT_TRUE(part->write_all_at(block, block.size()));
  // The caller's handle may close before the background flush runs: it flushes its own.
  ASSERT_TRUE(part->close());
  behind.wrote(block.size());
  EXPECT_TRUE(behind.finish());
  EXPECT_EQ(test::read_file(dir / "Quillon-x64.part"), block + block);
}

}  // namespace
}  // namespace qn::download
