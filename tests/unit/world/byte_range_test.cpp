#include "byte_range.hpp"

#include <gtest/gtest.h>

namespace qn::world {
namespace {

struct RangeCase {
  const char* name;
  FileConditions request;
  FileFacts file;
  RangeFaults faults;
  int status;
  std::uint64_t start;
  std::uint64_t length;
  std::optional<std::string> content_range;
};

const FileFacts k_file{.size = 100, .etag = "\"abc\"", .ranges = true};
const FileFacts k_empty{.size = 0, .etag = "\"e\"", .ranges = true};
const FileFacts k_no_ranges{.size = 100, .etag = "\"abc\"", .ranges = false};
const FileFacts k_no_etag{.size = 100, .etag = std::nullopt, .ranges = true};
const RangeFaults k_none{};

FileConditions range(std::string value) { return {.range = std::move(value), .if_range = std::nullopt, .if_none_match = std::nullopt}; }

TEST(PlanFileAnswer, AnswersRangesAndConditionsAsHttpSays) {
  const RangeCase cases[] = {
      {"no range", {}, k_file, k_none, 200, 0, 100, std::nullopt},
      {"open range", range("bytes=10-"), k_file, k_none, 206, 10, 90, "bytes 10-99/100"},
      {"closed range", range("bytes=10-19"), k_file, k_none, 206, 10, 10, "bytes 10-19/100"},
      {"end past the size is clamped", range("bytes=90-5000"), k_file, k_none, 206, 90, 10, "bytes 90-99/100"},
      {"last byte", range("bytes=99-99"), k_file, k_none, 206, 99, 1, "bytes 99-99/100"},
      {"suffix", range("bytes=-30"), k_file, k_none, 206, 70, 30, "bytes 70-99/100"},
      {"suffix longer than the file", range("bytes=-300"), k_file, k_none, 206, 0, 100, "bytes 0-99/100"},
      {"start at the size", range("bytes=100-"), k_file, k_none, 416, 0, 0, "bytes */100"},
      {"start past the size", range("bytes=5000-6000"), k_file, k_none, 416, 0, 0, "bytes */100"},
      {"empty suffix", range("bytes=-0"), k_file, k_none, 416, 0, 0, "bytes */100"},
      {"any range of an empty file", range("bytes=0-"), k_empty, k_none, 416, 0, 0, "bytes */0"},
      {"several ranges are answered whole", range("bytes=0-1,5-6"), k_file, k_none, 200, 0, 100, std::nullopt},
      {"another unit is answered whole", range("items=0-1"), k_file, k_none, 200, 0, 100, std::nullopt},
      {"an overflowing number is answered whole", range("bytes=99999999999999999999-"), k_file, k_none, 200, 0, 100, std::nullopt},
      {"no range support", range("bytes=10-"), k_no_ranges, k_none, 200, 0, 100, std::nullopt},
      {"If-Range that matches", {.range = "bytes=10-", .if_range = "\"abc\"", .if_none_match = std::nullopt}, k_file, k_none, 206, 10, 90, "bytes 10-99/100"},
      {"If-Range of another file", {.range = "bytes=10-", .if_range = "\"old\"", .if_none_match = std::nullopt}, k_file, k_none, 200, 0, 100, std::nullopt},
      {"If-Range that is weak", {.range = "bytes=10-", .if_range = "W/\"abc\"", .if_none_match = std::nullopt}, k_file, k_none, 200, 0, 100, std::nullopt},
      {"If-Range without an ETag", {.range = "bytes=10-", .if_range = "\"abc\"", .if_none_match = std::nullopt}, k_no_etag, k_none, 200, 0, 100, std::nullopt},
      {"If-None-Match that hits", {.range = std::nullopt, .if_range = std::nullopt, .if_none_match = "\"x\", W/\"abc\""}, k_file, k_none, 304, 0, 0, std::nullopt},
      {"If-None-Match that misses", {.range = std::nullopt, .if_range = std::nullopt, .if_none_match = "\"x\""}, k_file, k_none, 200, 0, 100, std::nullopt},
      {"fault: 200 in place of 206", range("bytes=10-"), k_file, {.ignore_range = true, .range_shift = 0, .range_total = std::nullopt}, 200, 0, 100, std::nullopt},
      {"fault: wrong start", range("bytes=10-19"), k_file, {.ignore_range = false, .range_shift = 5, .range_total = std::nullopt}, 206, 15, 10, "bytes 15-24/100"},
      {"fault: wrong total", range("bytes=10-"), k_file, {.ignore_range = false, .range_shift = 0, .range_total = 777}, 206, 10, 90, "bytes 10-99/777"},
  };
  for (const auto& c : cases) {
    const FileAnswer answer = plan_file_answer(c.request, c.file, c.faults);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.body_start, c.start) << c.name;
    EXPECT_EQ(answer.body_length, c.length) << c.name;
    EXPECT_EQ(answer.content_range, c.content_range) << c.name;
  }
}

TEST(ParseSingleRange, AcceptsOnlyOneWellFormedRange) {
  EXPECT_EQ(parse_single_range(" bytes=5-9 ")->first, 5u);
  EXPECT_EQ(parse_single_range("Bytes=5-")->last, std::nullopt);
  EXPECT_EQ(parse_single_range("bytes=-7")->first, std::nullopt);
  for (const char* bad : {"", "bytes=", "bytes=-", "bytes=9-5", "bytes=a-b", "bytes=1-2,3-4", "bytes=+1-2", "bytes 1-2"}) {
    EXPECT_FALSE(parse_single_range(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace qn::world
