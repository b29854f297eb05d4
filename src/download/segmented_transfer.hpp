#pragma once
// One attempt over several ranged connections into a part file pre-allocated to the full
// size; `segments.json` keeps the progress so an interrupted transfer resumes range by range.
#include <cstdint>
#include <filesystem>

#include "download/download_ctx.hpp"

namespace qn::download {

inline constexpr std::uint32_t k_max_segment_workers = 8;

struct SegmentCounts {
  std::uint64_t workers = 0;
  std::uint64_t segments = 0;
};

// One worker per 64 MiB (at least 2, at most the connections); one segment per 8 MiB (at most
// 128, at least the connections).
SegmentCounts segment_counts(std::uint64_t size, std::uint32_t connections);

// NoRanges before any file is changed when the server does not serve ranges of one stable
// file; Done once the package is finalised; otherwise the first worker failure or Retry.
AttemptOutcome download_segmented(net::HttpClient& client, const TransferSource& source,
                                  const std::filesystem::path& package, RetryTracker& tracker, std::uint32_t connections);

}  // namespace qn::download
