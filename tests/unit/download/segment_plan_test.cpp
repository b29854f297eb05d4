/*
 * Checks the arithmetic of segment plans without files or a network. A record holds start, cursor
 * and end: the bytes from start up to cursor are saved, those from cursor up to end are still to
 * fetch, and end itself is not included. The tests cover which stored plans may be resumed, how
 * progress is counted, which ETags are usable and how fresh and resumed plans divide a file.
 */
#include "download/segment_plan.hpp"

#include <gtest/gtest.h>

namespace qn::download {
namespace {

using Records = std::vector<SegmentRecord>;

SegmentsMeta meta(std::uint64_t total, std::string etag, Records records) {
  return SegmentsMeta{.total = total, .etag = std::move(etag), .segments = std::move(records)};
}

// `count` records of `each` bytes, every cursor at its start.
Records even(std::size_t count, std::uint64_t each) {
  Records records;
  for (std::size_t i = 0; i < count; ++i) records.push_back({i * each, i * each, (i + 1) * each});
  return records;
}

TEST(SegmentPlan, ValidityRules) {
  struct Case {
    const char* name;
    SegmentsMeta plan;
    std::uint64_t size;
    std::string validator;
    bool valid;
  };
  const std::string v = "\"abc\"";
  // Records have to tile the file: begin at 0, follow one another without gap or overlap and
  // finish at the total, with each cursor between its start and end. The limit is 129 records, and
  // size and validator must match exactly.
  const std::vector<Case> cases = {
      {"tiles", meta(30, v, {{0, 5, 10}, {10, 10, 20}, {20, 30, 30}}), 30, v, true},
      {"129 records", meta(129, v, even(129, 1)), 129, v, true},
      {"130 records", meta(130, v, even(130, 1)), 130, v, false},
      {"no records", meta(10, v, {}), 10, v, false},
      {"gap", meta(30, v, {{0, 0, 10}, {11, 11, 30}}), 30, v, false},
      {"overlap", meta(30, v, {{0, 0, 10}, {9, 9, 30}}), 30, v, false},
      {"first not at 0", meta(30, v, {{1, 1, 30}}), 30, v, false},
      {"last short of total", meta(30, v, {{0, 0, 29}}), 30, v, false},
      {"cursor past end", meta(30, v, {{0, 11, 10}, {10, 10, 30}}), 30, v, false},
      {"cursor before start", meta(30, v, {{0, 0, 10}, {10, 9, 30}}), 30, v, false},
      {"empty records allowed", meta(30, v, {{0, 0, 0}, {0, 0, 30}}), 30, v, true},
      {"other size", meta(30, v, {{0, 0, 30}}), 31, v, false},
      {"etag differs in case", meta(30, "\"ABC\"", {{0, 0, 30}}), 30, v, false},
      {"size 0", meta(0, v, {{0, 0, 0}}), 0, v, false},
      {"empty validator", meta(30, "", {{0, 0, 30}}), 30, "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keep_valid_segments(c.plan, c.size, c.validator).has_value(), c.valid) << c.name;
  }
  // The weaker test refuses neither a size of 0 nor an empty validator by itself.
  EXPECT_TRUE(segments_meta_valid(meta(30, "", {{0, 0, 30}}), 30, ""));
  EXPECT_TRUE(segments_meta_valid(meta(0, v, {{0, 0, 0}}), 0, v));
  EXPECT_FALSE(keep_valid_segments(std::nullopt, 30, v));
}

TEST(SegmentPlan, FirstUnfinishedCursorAndSavedBytes) {
  EXPECT_EQ(first_unfinished_cursor(std::nullopt), 0u);
  // The second record is the first unfinished one, so its cursor 12 is the answer and the third is
  // not considered. With nothing left to fetch, as in the next check, the total comes back.
  EXPECT_EQ(first_unfinished_cursor(meta(30, "e", {{0, 10, 10}, {10, 12, 20}, {20, 25, 30}})), 12u);
  EXPECT_EQ(first_unfinished_cursor(meta(30, "e", {{0, 10, 10}, {10, 20, 20}, {20, 30, 30}})), 30u);
  EXPECT_EQ(saved_bytes(Records{{0, 10, 10}, {10, 12, 20}, {20, 20, 30}}), 12u);
  // A cursor before its start counts as 0 instead of wrapping around in an unsigned subtraction.
  EXPECT_EQ(saved_bytes(Records{{10, 5, 20}}), 0u);
}

TEST(SegmentPlan, StrongEtag) {
  EXPECT_EQ(strong_etag(std::nullopt), std::nullopt);
  EXPECT_EQ(strong_etag(""), std::nullopt);
  EXPECT_EQ(strong_etag("W/\"x\""), std::nullopt);
  EXPECT_EQ(strong_etag("W/"), std::nullopt);
  // The weak mark is exactly W/, so a lower-case w/ or a lone W passes unchanged.
  EXPECT_EQ(strong_etag("w/\"x\""), "w/\"x\"");
  EXPECT_EQ(strong_etag("W"), "W");
  EXPECT_EQ(strong_etag("\"x\""), "\"x\"");
}

TEST(SegmentPlan, FreshPlans) {
  // 10 / 4 gives 2 bytes per segment and the last takes the rest, 6 to 10. Three bytes fill three
  // segments, even when eight are asked for.
  EXPECT_EQ(plan_fresh_segments(10, 4), (Records{{0, 0, 2}, {2, 2, 4}, {4, 4, 6}, {6, 6, 10}}));
  EXPECT_EQ(plan_fresh_segments(3, 8), (Records{{0, 0, 1}, {1, 1, 2}, {2, 2, 3}}));
  EXPECT_EQ(plan_fresh_segments(0, 8), Records{});
  EXPECT_EQ(plan_fresh_segments(5, 1), (Records{{0, 0, 5}}));
  const auto many = plan_fresh_segments(20 * 1024 * 1024, 128);
  EXPECT_EQ(many.size(), 128u);
  EXPECT_TRUE(records_tile(many, 20 * 1024 * 1024));
}

TEST(SegmentPlan, PlanForAPlainPartFile) {
  // The 100 bytes on disk become a finished head record; the other 900 are split into four of 225.
  EXPECT_EQ(plan_resume_segments(100, 1000, 4),
            (Records{{0, 100, 100}, {100, 100, 325}, {325, 325, 550}, {550, 550, 775}, {775, 775, 1000}}));
  // 128 new records plus the head still pass the record limit.
  const auto plan = plan_resume_segments(40, 100'000, 128);
  EXPECT_EQ(plan.size(), 129u);
  EXPECT_TRUE(keep_valid_segments(SegmentsMeta{.total = 100'000, .etag = "e", .segments = plan}, 100'000, "e"));
  EXPECT_EQ(saved_bytes(plan), 40u);
  // A count of 0 is treated as 1, so the remaining two bytes still get a record.
  EXPECT_EQ(plan_resume_segments(3, 5, 0), (Records{{0, 3, 3}, {3, 3, 5}}));
}

}  // namespace
}  // namespace qn::download
