#pragma once
// The plan of a segmented download: byte ranges of the package, the rules that let a stored
// plan be reused, and the two ways a new plan is made.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qn::download {

struct SegmentRecord {
  std::uint64_t start = 0;
  std::uint64_t cursor = 0;  // the bytes from start up to cursor are in the part file
  std::uint64_t end = 0;     // one past the last byte

  bool finished() const { return cursor == end; }
  std::uint64_t saved() const { return cursor > start ? cursor - start : 0; }
  bool operator==(const SegmentRecord&) const = default;
};

struct SegmentsMeta {
  std::uint64_t total = 0;
  std::string etag;  // the validator the plan belongs to
  std::vector<SegmentRecord> segments;

  bool operator==(const SegmentsMeta&) const = default;
};

// 128 planned records plus the finished head of a resumed plain part file.
inline constexpr std::size_t k_max_plan_records = 129;
inline constexpr std::uint64_t k_max_segment_count = 128;

// The bytes the records have saved (saturating).
std::uint64_t saved_bytes(std::span<const SegmentRecord> records);

// 1 to 129 records tiling 0..total without gap or overlap, each cursor within its range.
bool records_tile(std::span<const SegmentRecord> records, std::uint64_t total);

// The equalities of `total` and `etag` with size and validator, plus records_tile. A size of
// 0 or an empty validator are not refused here.
bool segments_meta_valid(const SegmentsMeta& meta, std::uint64_t size, std::string_view validator);

// The plan when it is valid for a non-empty package and a non-empty validator, else none.
std::optional<SegmentsMeta> keep_valid_segments(std::optional<SegmentsMeta> meta, std::uint64_t size,
                                                std::string_view validator);

// The cursor of the first unfinished record in file order; `total` when all are finished; 0
// without a plan.
std::uint64_t first_unfinished_cursor(const std::optional<SegmentsMeta>& meta);

// An ETag that may guard a resume: none for a missing or empty value and for a weak one
// ("W/..."); the value is expected to be trimmed already.
std::optional<std::string> strong_etag(std::optional<std::string_view> etag);

// `count` (at least 1) equal ranges, the remainder going to the last; none for size 0.
std::vector<SegmentRecord> plan_fresh_segments(std::uint64_t size, std::uint64_t count);

// The finished head 0..done kept from a single stream, then up to `count` ranges for the rest.
std::vector<SegmentRecord> plan_resume_segments(std::uint64_t done, std::uint64_t size, std::uint64_t count);

}  // namespace qn::download
