/*
 * Checks the text form of a segment plan (a total, an etag and start/cursor/end records) and how
 * it reaches the disk. The writer is held to one exact spelling while the reader accepts several,
 * and a round trip ties the two together. The disk tests work in a temporary folder and look at
 * what is left there, both after writes that succeed and after writes that fail.
 */
#include "download/segments_file.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_dir.hpp"

namespace qn::download {
namespace {

using Records = std::vector<SegmentRecord>;

TEST(SegmentsFile, ExactByteForm) {
  EXPECT_EQ(format_segments_meta(30, "\"abc\"", Records{{0, 5, 10}, {10, 10, 30}}),
            R"({"total":30,"etag":"\"abc\"","segments":[{"start":0,"cursor":5,"end":10},{"start":10,"cursor":10,"end":30}]})");
  EXPECT_EQ(format_segments_meta(0, "store:ostrel.pavik_1.0.0.0_x64__x:ab", {}),
            R"({"total":0,"etag":"store:ostrel.pavik_1.0.0.0_x64__x:ab","segments":[]})");
  // 18446744073709551615 is the largest 64-bit value and must come out digit for digit, which a
  // detour through a double would lose. The backslash and the newline must come out as JSON
  // escapes.
  EXPECT_EQ(format_segments_meta(18446744073709551615ull, "a\\b\n", Records{{0, 0, 18446744073709551615ull}}),
            R"({"total":18446744073709551615,"etag":"a\\b\n","segments":[{"start":0,"cursor":0,"end":18446744073709551615}]})");
}

TEST(SegmentsFile, ReaderForms) {
  const SegmentsMeta expected{.total = 30, .etag = "\"e\"", .segments = {{0, 5, 10}, {10, 10, 30}}};
  struct Case {
    const char* text;
    bool reads;
  };
  // A plan and a record may each be an object with its keys in any order or a positional array,
  // and the two forms mix. Unknown keys are skipped, but a known key given twice refuses the text
  // even when both values agree. Numbers must be unsigned 64-bit integers, so 30.0, -30 and
  // 18446744073709551616 fail, and an array with too few or too many items fails too.
  const std::vector<Case> cases = {
      {R"({"total":30,"etag":"\"e\"","segments":[{"start":0,"cursor":5,"end":10},{"start":10,"cursor":10,"end":30}]})", true},
      {R"({"segments":[{"end":10,"cursor":5,"start":0},[10,10,30]],"etag":"\"e\"","total":30})", true},
      {" \t\r\n[30,\"\\\"e\\\"\",[[0,5,10],{\"start\":10,\"cursor\":10,\"end\":30}]] \n", true},
      {R"({"total":30,"extra":{"deep":[1,2,{"x":null}]},"etag":"\"e\"","segments":[[0,5,10],[10,10,30]],"more":1})", true},
      {R"({"total":30,"total":30,"etag":"\"e\"","segments":[[0,5,10],[10,10,30]]})", false},
      {R"({"total":30,"etag":"\"e\"","segments":[[0,5,10],[10,10,30]]} x)", false},
      {R"({"total":30,"etag":"\"e\"","segments":[[0,5,10],[10,10,30]]}{})", false},
      {R"({"etag":"\"e\"","segments":[[0,5,10],[10,10,30]]})", false},
      {R"({"total":30.0,"etag":"\"e\"","segments":[[0,5,10],[10,10,30]]})", false},
      {R"({"total":-30,"etag":"\"e\"","segments":[[0,5,10],[10,10,30]]})", false},
      {R"({"total":18446744073709551616,"etag":"\"e\"","segments":[]})", false},
      {R"({"total":30,"etag":7,"segments":[[0,5,10],[10,10,30]]})", false},
      {R"({"total":30,"etag":"\"e\"","segments":[[0,5,10,1],[10,10,30]]})", false},
      {R"({"total":30,"etag":"\"e\"","segments":[[0,5],[10,10,30]]})", false},
      {R"({"total":30,"etag":"\"e\"","segments":[{"start":0,"start":0,"cursor":5,"end":10}]})", false},
      {R"([30,"\"e\"",[[0,5,10],[10,10,30]],4])", false},
      {"", false},
      {"null", false},
  };
  for (const auto& c : cases) {
    const auto read = read_segments_meta(c.text);
    ASSERT_EQ(read.has_value(), c.reads) << c.text;
    // The value is compared only where the first record is spelled [0,5,10]; the writer's object
    // spelling gets its comparison from the round trip below.
    if (read && std::string_view(c.text).find("[0,5,10]") != std::string_view::npos) {
      EXPECT_EQ(*read, expected) << c.text;
    }
  }
  EXPECT_EQ(read_segments_meta(format_segments_meta(30, "\"e\"", expected.segments)), expected);
  // A key written twice inside an ignored value is no fault of ours.
  EXPECT_TRUE(read_segments_meta(R"({"x":{"a":1,"a":2},"total":1,"etag":"e","segments":[[0,1,1]]})"));
}

TEST(SegmentsFile, WriteReplacesTheFileAndLeavesNoTemporary) {
  test::TempDir dir;
  const auto path = dir / "Quillon-x64.segments.json";
  ASSERT_TRUE(write_segments_meta(path, 10, "e", Records{{0, 0, 10}}));
  // This write meets an existing file. The cursor moves from 0 to 4, so the bytes read back tell
  // which of the two writes is on disk.
  ASSERT_TRUE(write_segments_meta(path, 10, "e", Records{{0, 4, 10}}));
  EXPECT_EQ(test::read_file(path), R"({"total":10,"etag":"e","segments":[{"start":0,"cursor":4,"end":10}]})");
  // A default-constructed directory iterator marks the end, so this counts the folder's entries:
  // one means the plan stands alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SegmentsFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  test::TempDir dir;
  const auto path = dir / "Quillon-x64.segments.json";
  // A non-empty folder in the file's place: the rename over it fails after the temporary file
  // was written.
  std::filesystem::create_directories(path / "inner");
  const auto failed = write_segments_meta(path, 10, "e", Records{{0, 0, 10}});
  EXPECT_FALSE(failed);
  // What stood at the path has to survive the failed replacement.
  EXPECT_TRUE(std::filesystem::is_directory(path / "inner"));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp")) << entry.path();
  }
  // Without the folder at all, nothing is created either.
  EXPECT_FALSE(write_segments_meta(dir / "missing" / "x.segments.json", 10, "e", Records{{0, 0, 10}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace qn::download
