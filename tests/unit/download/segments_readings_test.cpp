/*
 * Compares the ways in which a stored segment plan is turned into a number of saved bytes or a
 * reusable plan. Plan texts come from the real writer and go to each reading with a size and, for
 * most of them, a validator, so one changed argument shows what that reading insists on. Fetching
 * the bytes from disk is a separate step with its own result states, tested last.
 */
#include "download/segments_readings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "download/segments_file.hpp"
#include "support/temp_dir.hpp"

namespace qn::download {
namespace {

using Records = std::vector<SegmentRecord>;
constexpr std::uint64_t MiB = 1024 * 1024;

std::string plan(std::uint64_t total, std::string_view etag, const Records& records) {
  return format_segments_meta(total, etag, records);
}

// The same stored plans read by the four rules, side by side.
TEST(SegmentsReadings, TheFourRulesOnOnePlan) {
  // The first and third segments are finished and the second stopped at 15 of 20. Counted from the
  // start without a gap that is 15 bytes; counted over the records it is 10 + 5 + 10 = 25. The two
  // results tell the rules apart below.
  const Records head_done{{0, 10, 10}, {10, 15, 20}, {20, 30, 30}};
  const std::string valid = plan(30, "\"v\"", head_done);
  const std::string other_etag = plan(30, "\"w\"", head_done);
  const std::string broken = "{\"total\":30";

  // Single stream: the first unfinished cursor, for its validator and part length only.
  EXPECT_EQ(single_stream_resume_offset(valid, 30, "\"v\""), 15u);
  EXPECT_EQ(single_stream_resume_offset(other_etag, 30, "\"v\""), 0u);
  EXPECT_EQ(single_stream_resume_offset(valid, 29, "\"v\""), 0u);
  EXPECT_EQ(single_stream_resume_offset(broken, 30, "\"v\""), 0u);
  // With no unfinished cursor left the offset is the total, 30, and not 0, which stands for
  // starting over.
  EXPECT_EQ(single_stream_resume_offset(plan(30, "\"v\"", {{0, 10, 10}, {10, 20, 20}, {20, 30, 30}}), 30, "\"v\""), 30u);

  // The count: any well-formed plan of the part file, whatever validator it names.
  EXPECT_EQ(counted_saved_bytes(valid, 30), 25u);
  EXPECT_EQ(counted_saved_bytes(other_etag, 30), 25u);
  EXPECT_EQ(counted_saved_bytes(valid, 31), 0u);
  EXPECT_EQ(counted_saved_bytes(plan(30, "", head_done), 30), 0u);
  EXPECT_EQ(counted_saved_bytes(plan(0, "e", {{0, 0, 0}}), 0), 0u);
  EXPECT_EQ(counted_saved_bytes(broken, 30), 0u);

  // The segmented transfer: its own file at full size only.
  EXPECT_EQ(reusable_segment_plan(valid, 30, "\"v\"", 30)->segments, head_done);
  // The last argument is one byte short of the plan's total, and that alone rules the plan out.
  EXPECT_FALSE(reusable_segment_plan(valid, 30, "\"v\"", 29));
  EXPECT_FALSE(reusable_segment_plan(other_etag, 30, "\"v\"", 30));
  EXPECT_FALSE(reusable_segment_plan(valid, 31, "\"v\"", 30));

  // The estimate: small packages count contiguously, large ones every record.
  EXPECT_EQ(estimated_saved_bytes(valid, 30, "\"v\"", 30), 15u);
  // An unusable plan gives no estimate at all, which callers can tell from an estimate of zero
  // bytes.
  EXPECT_EQ(estimated_saved_bytes(other_etag, 30, "\"v\"", 30), std::nullopt);
  EXPECT_EQ(estimated_saved_bytes(valid, 30, "\"v\"", 29), std::nullopt);
}

TEST(SegmentsReadings, EstimateCountsSmallPackagesContiguously) {
  // The second segment is complete but lies behind a gap from 4 to 6 MiB, so only the leading 4
  // MiB count; adding up the records would give 4 + 6 = 10 MiB.
  const Records small{{0, 4 * MiB, 6 * MiB}, {6 * MiB, 12 * MiB, 12 * MiB}};
  EXPECT_EQ(estimated_saved_bytes(plan(12 * MiB, "e", small), 12 * MiB, "e", 12 * MiB), 4 * MiB);
  // The same shape at 24 MiB is counted by record: 4 MiB from the first and 12 MiB from the second
  // make 16 MiB.
  const Records large{{0, 4 * MiB, 12 * MiB}, {12 * MiB, 24 * MiB, 24 * MiB}};
  EXPECT_EQ(estimated_saved_bytes(plan(24 * MiB, "e", large), 24 * MiB, "e", 24 * MiB), 16 * MiB);
  const Records at_limit{{0, 100, 16 * MiB - 1}};
  EXPECT_EQ(estimated_saved_bytes(plan(16 * MiB - 1, "e", at_limit), 16 * MiB - 1, "e", 16 * MiB - 1), 100u);
}

TEST(SegmentsReadings, FileStates) {
  test::TempDir dir;
  EXPECT_EQ(read_segments_file(dir / "none.segments.json").state, SegmentsFileRead::State::missing);
  test::write_file(dir / "a.segments.json", "{}");
  // Reading does not judge the content: "{}" is no usable plan, yet the state is present and the
  // bytes come back unchanged.
  const auto read = read_segments_file(dir / "a.segments.json");
  EXPECT_EQ(read.state, SegmentsFileRead::State::present);
  EXPECT_EQ(read.bytes, "{}");
  std::filesystem::create_directory(dir / "b.segments.json");
  EXPECT_EQ(read_segments_file(dir / "b.segments.json").state, SegmentsFileRead::State::failed);
  // The link leads to the file that was just read as present, so it is the link itself that makes
  // this read fail.
  std::filesystem::create_symlink(dir / "a.segments.json", dir / "c.segments.json");
  EXPECT_EQ(read_segments_file(dir / "c.segments.json").state, SegmentsFileRead::State::failed);
}

}  // namespace
}  // namespace qn::download
