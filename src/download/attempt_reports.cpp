/*
 * Sends the progress and phase notices of a download attempt through its context, and stays silent
 * while the cancel flag is set. The tracker's pending flag links the notices: a retry or phase
 * notice raises it, and the writer that takes it down sends the one `transferring` notice.
 */
#include "download/attempt_reports.hpp"

#include <algorithm>

namespace qn::download {

double progress_percent(std::uint64_t downloaded, std::uint64_t total) {
  if (total == 0) return 0.0;
  // 50 of 200 bytes gives 25; 250 of 200 would give 125 and is held at 100.
  return std::min(static_cast<double>(downloaded) / static_cast<double>(total) * 100.0, 100.0);
}

void ProgressReporter::report(std::uint64_t downloaded) const {
  if (ctx_.state.cancel.load()) return;
  ctx_.send_progress(DownloadProgress{.downloaded = downloaded,
                                      .total = total_,
                                      .percent = progress_percent(downloaded, total_),
                                      .source = source_});
}

void report_progress(const ProgressReporter& reporter, std::uint64_t downloaded) { reporter.report(downloaded); }

void emit_retry_status(RetryTracker& tracker, StatusPhase phase, std::uint64_t delay_ms, std::uint64_t saved) {
  if (tracker.ctx.state.cancel.load()) return;
  // Raised before the notice goes out, so a block written during the send already finds the
  // `transferring` notice owed.
  tracker.pending.store(true);
  tracker.ctx.send_status(DownloadStatus{.phase = phase,
                                         .retry = tracker.retry,
                                         .max_retries = k_max_retries,
                                         .delay_ms = delay_ms,
                                         .saved = saved});
}

void emit_phase_status(RetryTracker& tracker, StatusPhase phase, std::uint64_t saved) {
  emit_retry_status(tracker, phase, 0, saved);
}

void note_transferring(RetryTracker& tracker, std::uint64_t present) {
  // This plain load runs for each block and spares the shared flag a write once nothing is owed.
  if (!tracker.pending.load()) return;
  // Several workers can get past the load together; the exchange returns true to just one of them,
  // and the others leave here.
  if (!tracker.pending.exchange(false)) return;
  if (tracker.ctx.state.cancel.load()) return;
  tracker.ctx.send_status(DownloadStatus{.phase = StatusPhase::transferring,
                                         .retry = tracker.retry,
                                         .max_retries = k_max_retries,
                                         .delay_ms = 0,
                                         .saved = present});
}

}  // namespace qn::download
