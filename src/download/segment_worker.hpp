#pragma once
// The workers of a segmented attempt and what they share. A record is claimed by exactly one
// worker per attempt, so its cursor has one writer; a cursor moves only after its bytes are
// written, so a saved table never claims bytes that are not on disk.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "download/attempt_reports.hpp"
#include "download/download_ctx.hpp"
#include "download/segment_plan.hpp"
#include "download/write_behind.hpp"
#include "platform/file.hpp"

namespace qn::download {

struct SegmentSlot {
  std::uint64_t start = 0;
  std::atomic<std::uint64_t> cursor{0};
  std::uint64_t end = 0;
};

struct SegmentShared {
  using Clock = std::chrono::steady_clock;

  SegmentShared(const std::vector<SegmentRecord>& plan, platform::File& part, std::filesystem::path segments_path,
                std::uint64_t size, std::string validator, std::optional<std::string> expected_etag,
                const ProgressReporter& reporter, WriteBehind& behind);

  std::vector<SegmentSlot> table;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> abort{false};
  std::atomic<std::uint64_t> done{0};
  std::mutex progress_clock_mutex;
  Clock::time_point progress_clock;  // guarded by progress_clock_mutex
  std::mutex save_clock_mutex;
  Clock::time_point save_clock;  // guarded by save_clock_mutex

  platform::File& part;  // positional writes only, one at a time under write_mutex
  std::mutex write_mutex;
  WriteBehind& behind;         // told of every written block
  // The part file as the body readers write it (null: the workers write their blocks).
  std::shared_ptr<platform::File> reader_part;
  const std::filesystem::path segments_path;
  const std::uint64_t size;
  const std::string validator;
  const std::optional<std::string> expected_etag;
  const ProgressReporter& reporter;
};

// The table as it stands (each cursor at most as far as its written bytes).
std::vector<SegmentRecord> segment_snapshot(const SegmentShared& shared);

// Writes the table to the transfer's segments.json with its size and validator.
platform::OsResult<void> persist_segments(const SegmentShared& shared);

// Claims and fetches records until none is left (Done), another worker failed first (none),
// or this worker fails (its outcome, after raising the abort flag).
std::optional<AttemptOutcome> run_segment_worker(SegmentShared& shared, net::HttpClient& client,
                                                 const TransferSource& source, RetryTracker& tracker);

}  // namespace qn::download
