#pragma once
// Progress reports and phase notices of one attempt. A phase notice (retrying, fallback,
// restarting) leaves `transferring` owed; the first block written afterwards pays it, once,
// however many segment workers write at the same moment. Nothing is reported while a stop is
// requested.
#include <cstdint>
#include <string>
#include <string_view>

#include "download/download_ctx.hpp"

namespace qn::download {

// downloaded / total * 100, at most 100; 0 when the total is unknown (0).
double progress_percent(std::uint64_t downloaded, std::uint64_t total);

// Built by a transfer for one attempt.
class ProgressReporter {
 public:
  ProgressReporter(std::uint64_t total, const DownloadCtx& ctx, std::string_view source)
      : total_(total), ctx_(ctx), source_(source) {}

  std::uint64_t total() const { return total_; }
  void report(std::uint64_t downloaded) const;

 private:
  std::uint64_t total_;
  const DownloadCtx& ctx_;
  std::string source_;
};

void report_progress(const ProgressReporter& reporter, std::uint64_t downloaded);

// A `fallback` or `restarting` notice sent by a transfer (delay 0).
void emit_phase_status(RetryTracker& tracker, StatusPhase phase, std::uint64_t saved);

// A driver's notice before its back-off.
void emit_retry_status(RetryTracker& tracker, StatusPhase phase, std::uint64_t delay_ms, std::uint64_t saved);

// Sends the owed `transferring` notice with the bytes now present.
void note_transferring(RetryTracker& tracker, std::uint64_t present);

}  // namespace qn::download
