/*
 * Computes and checks the byte ranges of a segmented download, without any file or network access.
 * The two planners build tiling records through one helper, and keep_valid_segments decides
 * whether a stored plan still fits the package. Ranges are half-open, so the end of one record is
 * the start of the next.
 */
#include "download/segment_plan.hpp"

#include <algorithm>
#include <limits>

namespace qn::download {
namespace {

std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// `n` consecutive ranges from `from` to `to`; the last one takes the remainder.
void append_even_ranges(std::vector<SegmentRecord>& records, std::uint64_t from, std::uint64_t to, std::uint64_t n) {
  const std::uint64_t chunk = (to - from) / n;
  std::uint64_t start = from;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t end = i + 1 == n ? to : start + chunk;
    records.push_back({.start = start, .cursor = start, .end = end});
    start = end;
  }
}

}  // namespace

std::uint64_t saved_bytes(std::span<const SegmentRecord> records) {
  std::uint64_t sum = 0;
  for (const auto& record : records) sum = add_saturating(sum, record.saved());
  return sum;
}

bool records_tile(std::span<const SegmentRecord> records, std::uint64_t total) {
  // An empty plan is refused even for a total of 0.
  if (records.empty() || records.size() > k_max_plan_records) return false;
  std::uint64_t expected_start = 0;
  for (const auto& record : records) {
    if (record.start != expected_start) return false;
    if (record.start > record.cursor || record.cursor > record.end) return false;
    expected_start = record.end;
  }
  return expected_start == total;
}

bool segments_meta_valid(const SegmentsMeta& meta, std::uint64_t size, std::string_view validator) {
  return meta.total == size && meta.etag == validator && records_tile(meta.segments, meta.total);
}

std::optional<SegmentsMeta> keep_valid_segments(std::optional<SegmentsMeta> meta, std::uint64_t size,
                                                std::string_view validator) {
  if (!meta || size == 0 || validator.empty() || !segments_meta_valid(*meta, size, validator)) return std::nullopt;
  return meta;
}

std::uint64_t first_unfinished_cursor(const std::optional<SegmentsMeta>& meta) {
  if (!meta) return 0;
  for (const auto& record : meta->segments) {
    // With records 0..4 finished, 4..8 at cursor 6 and 8..12 finished, the answer is 6: bytes
    // saved behind the gap do not count.
    if (record.cursor < record.end) return record.cursor;
  }
  return meta->total;
}

std::optional<std::string> strong_etag(std::optional<std::string_view> etag) {
  if (!etag || etag->empty()) return std::nullopt;
  // A weak tag does not promise identical bytes, so joining two responses under it could mix
  // files.
  if (etag->starts_with("W/")) return std::nullopt;
  return std::string(*etag);
}

std::vector<SegmentRecord> plan_fresh_segments(std::uint64_t size, std::uint64_t count) {
  std::vector<SegmentRecord> records;
  if (size == 0) return records;
  // Three bytes with a count of 8 give three one-byte ranges.
  append_even_ranges(records, 0, size, std::min(std::max<std::uint64_t>(count, 1), size));
  return records;
}

std::vector<SegmentRecord> plan_resume_segments(std::uint64_t done, std::uint64_t size, std::uint64_t count) {
  // For done 4, size 10 and count 2 the plan is the finished 0..4, then 4..7 and 7..10. If done
  // equals size, the head stands alone.
  std::vector<SegmentRecord> records{{.start = 0, .cursor = done, .end = done}};
  if (done < size) append_even_ranges(records, done, size, std::min(std::max<std::uint64_t>(count, 1), size - done));
  return records;
}

}  // namespace qn::download
