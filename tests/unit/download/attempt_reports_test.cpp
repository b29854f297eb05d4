#include "download/attempt_reports.hpp"

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace qn::download {
namespace {

struct Recorder {
  DownloadState state;
  DownloadCtx ctx{state};
  std::mutex mutex;
  std::vector<DownloadStatus> statuses;
  std::vector<DownloadProgress> progress;

  Recorder() {
    ctx.status = [this](const DownloadStatus& status) {
      std::lock_guard lock(mutex);
      statuses.push_back(status);
    };
    ctx.progress = [this](const DownloadProgress& value) {
      std::lock_guard lock(mutex);
      progress.push_back(value);
    };
  }
};

TEST(AttemptReports, Percent) {
  EXPECT_EQ(progress_percent(50, 0), 0.0);
  EXPECT_EQ(progress_percent(0, 200), 0.0);
  EXPECT_EQ(progress_percent(75, 200), 37.5);
  EXPECT_EQ(progress_percent(300, 200), 100.0);
}

TEST(AttemptReports, ReporterWithoutTotal) {
  Recorder r;
  const ProgressReporter reporter(0, r.ctx, "ostrel");
  report_progress(reporter, 12345);
  ASSERT_EQ(r.progress.size(), 1u);
  EXPECT_EQ(r.progress[0].total, 0u);
  EXPECT_EQ(r.progress[0].percent, 0.0);
  EXPECT_EQ(r.progress[0].source, "ostrel");
}

TEST(AttemptReports, OneTransferringAfterEachNoticeAcrossWorkers) {
  Recorder r;
  RetryTracker tracker(r.ctx);
  tracker.retry = 1;
  emit_retry_status(tracker, StatusPhase::retrying, 1500, 10);
  // Eight workers write their first block at the same moment.
  std::vector<std::thread> workers;
  for (int i = 0; i < 8; ++i) workers.emplace_back([&, i] { note_transferring(tracker, 100 + i); });
  for (auto& worker : workers) worker.join();
  note_transferring(tracker, 500);
  ASSERT_EQ(r.statuses.size(), 2u);
  EXPECT_EQ(r.statuses[0].phase, StatusPhase::retrying);
  EXPECT_EQ(r.statuses[0].retry, 1u);
  EXPECT_EQ(r.statuses[0].max_retries, 8u);
  EXPECT_EQ(r.statuses[0].delay_ms, 1500u);
  EXPECT_EQ(r.statuses[1].phase, StatusPhase::transferring);
  EXPECT_EQ(r.statuses[1].delay_ms, 0u);
  EXPECT_GE(r.statuses[1].saved, 100u);

  emit_phase_status(tracker, StatusPhase::fallback, 64);
  note_transferring(tracker, 70);
  ASSERT_EQ(r.statuses.size(), 4u);
  EXPECT_EQ(r.statuses[2].phase, StatusPhase::fallback);
  EXPECT_EQ(r.statuses[2].saved, 64u);
  EXPECT_EQ(r.statuses[3].saved, 70u);
}

TEST(AttemptReports, NothingWhileAStopIsRequested) {
  Recorder r;
  RetryTracker tracker(r.ctx);
  emit_phase_status(tracker, StatusPhase::restarting, 0);
  request_pause(r.state);
  note_transferring(tracker, 10);
  emit_phase_status(tracker, StatusPhase::fallback, 0);
  report_progress(ProgressReporter(100, r.ctx, "store"), 50);
  ASSERT_EQ(r.statuses.size(), 1u);
  EXPECT_EQ(r.statuses[0].phase, StatusPhase::restarting);
  EXPECT_TRUE(r.progress.empty());
  EXPECT_FALSE(tracker.pending.load());
}

}  // namespace
}  // namespace qn::download
