#pragma once
// How the world answers a request for a file: conditional headers (If-None-Match, If-Range)
// and one byte range, checked against the file's size and ETag. The HTTP library's own range
// handling is never used: it is not safe past the end of a file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qn::world {

struct ByteRange {
  std::optional<std::uint64_t> first;  // absent for a suffix range ("bytes=-N")
  std::optional<std::uint64_t> last;   // the last byte, or the suffix length
};

// One range of the form "bytes=A-B", "bytes=A-" or "bytes=-N"; anything else (several ranges,
// another unit, bad numbers) is nothing, and the request is answered whole.
std::optional<ByteRange> parse_single_range(std::string_view header);

// Strong comparison: equal texts, neither weak (W/...).
bool etag_matches_strong(std::string_view a, std::string_view b);
// If-None-Match: "*" or a list of tags, compared weakly.
bool if_none_match_hits(std::string_view header, std::string_view etag);

struct FileConditions {
  std::optional<std::string> range;
  std::optional<std::string> if_range;
  std::optional<std::string> if_none_match;
};

struct FileFacts {
  std::uint64_t size = 0;
  std::optional<std::string> etag;
  bool ranges = true;  // false: Accept-Ranges none and every Range ignored
};

// Faults of a ranged answer, for the download engine's tests.
struct RangeFaults {
  bool ignore_range = false;                 // 200 with the whole file in place of 206
  std::int64_t range_shift = 0;              // 206 that starts elsewhere than asked
  std::optional<std::uint64_t> range_total;  // 206 whose Content-Range states another total
};

struct FileAnswer {
  int status = 200;
  std::uint64_t body_start = 0;
  std::uint64_t body_length = 0;
  std::optional<std::string> content_range;
};

FileAnswer plan_file_answer(const FileConditions& request, const FileFacts& file, const RangeFaults& faults);

}  // namespace qn::world
