/*
 * Runs download_segmented against the test server and checks the outcome, the ranges asked for and
 * the files left on disk. The part file gets its full length early, so progress is read from the
 * saved segments table and not from the file's size. A test sets the served file and its faults,
 * starts the world and runs an attempt; to resume, it runs another on the same files. Answers of
 * the CDN probe are cached, which is why several tests drop the cached one first. Two tests run
 * the engine in a child process, to kill it or to limit its file size.
 */
#include "download/segmented_transfer.hpp"

#include <csignal>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"
#include "download/retry_drivers.hpp"
#include "download/segments_file.hpp"
#include "download/segments_readings.hpp"
#include "download_world.hpp"
#include "sources/cdn_probe.hpp"
#include "sources/store_cache.hpp"
#include "support/process.hpp"

namespace qn::download {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ::testing::Contains;
using ::testing::HasSubstr;

constexpr std::uint64_t MiB = 1024 * 1024;
using Records = std::vector<SegmentRecord>;

struct Attempt {
  // Held by reference, so the world must outlive the attempt. The tracker is built from ctx, which
  // therefore has to stay declared above it.
  test::DownloadWorld& world;
  DownloadCtx ctx;
  RetryTracker tracker;
  CompanionPaths paths;

  explicit Attempt(test::DownloadWorld& w) : world(w), ctx(w.make_ctx()), tracker(ctx), paths(companion_paths(w.package())) {}

  AttemptOutcome run(const TransferSource& source, std::uint32_t connections = 8) {
    // Read anew before a run, so a second run on the same files starts from what the first one
    // saved.
    tracker.bytes_before = count_partial_bytes(world.package());
    auto client = net::shared_client(source.is_store() ? net::ClientKind::store_delivery
                                                           : net::ClientKind::download);
    return download_segmented(**client, source, world.package(), tracker, connections);
  }
  AttemptOutcome run_cdn(std::uint32_t connections = 8) { return run(TransferSource{world.cdn_url()}, connections); }
  bool any_file() const {
    // The files an attempt works on plus the finished package: a refusal has to leave none of
    // them.
    for (const auto* path : {&paths.part, &paths.part_etag, &paths.segments, &paths.package}) {
      if (std::filesystem::exists(*path)) return true;
    }
    return false;
  }
  std::optional<SegmentsMeta> stored_plan() const {
    const auto file = read_segments_file(paths.segments);
    if (file.state != SegmentsFileRead::State::present) return std::nullopt;
    return read_segments_meta(file.bytes);
  }
};

// The first bytes asked for by each range request.
std::set<std::uint64_t> range_starts(const std::vector<test::ServedRequest>& gets) {
  std::set<std::uint64_t> starts;
  for (const auto& get : gets) {
    // stoull stops at the dash, so bytes=100-199 gives 100. Requests without a range are skipped,
    // and the set merges repeated starts.
    if (get.range.starts_with("bytes=")) starts.insert(std::stoull(get.range.substr(6)));
  }
  return starts;
}

TEST(SegmentedTransfer, WorkerAndSegmentCounts) {
  struct Case {
    std::uint64_t size;
    std::uint32_t connections;
    std::uint64_t workers;
    std::uint64_t segments;
  };
  // The segment figures fit one per started 8 MiB, with at least one per connection and at most
  // 128: 150 MiB gives 19, 20 MiB gives 3 but is raised to 8 for eight connections, and 2048 MiB
  // would give 256 and is cut to 128. The connection count is an upper limit for the workers: 20
  // MiB uses two of the eight allowed.
  for (const auto& c : std::vector<Case>{{150 * MiB, 8, 3, 19},
                                         {600 * MiB, 8, 8, 75},
                                         {20 * MiB, 8, 2, 8},
                                         {20 * MiB, 1, 1, 3},
                                         {16 * MiB, 4, 2, 4},
                                         {2048 * MiB, 8, 8, 128}}) {
    const auto counts = segment_counts(c.size, c.connections);
    EXPECT_EQ(counts.workers, c.workers) << c.size << "/" << c.connections;
    EXPECT_EQ(counts.segments, c.segments) << c.size << "/" << c.connections;
  }
}

TEST(SegmentedTransfer, ServersWithoutStableRangesGetNoRangesAndNoFiles) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::optional<std::string> etag;
    bool ranges;
  };
  // 16 MiB is the smallest size taken in ranges, and the first row is one byte below it. The other
  // rows are large enough but lack range support or a strong ETag, without which pieces fetched
  // apart could come from different versions of the file.
  for (const auto& c : std::vector<Case>{{"below 16 MiB", 16 * MiB - 1, "\"e\"", true},
                                         {"no range support", 16 * MiB, "\"e\"", false},
                                         {"no ETag", 16 * MiB, std::nullopt, true},
                                         {"weak ETag", 16 * MiB, "W/\"e\"", true}}) {
    test::DownloadWorld world;
    world.set_file(std::string(c.size, 'z'), c.etag);
    world.set_accept_ranges(c.ranges);
    world.start();
    sources::invalidate_cdn_cache(world.cdn_url());  // the probe's answer of the previous case
    Attempt attempt(world);
    EXPECT_EQ(attempt.run_cdn().kind, AttemptKind::NoRanges) << c.name;
    EXPECT_FALSE(attempt.any_file()) << c.name;
    // The decision rests on the probe, before a GET is sent.
    EXPECT_TRUE(world.gets().empty()) << c.name;
  }
}

TEST(SegmentedTransfer, AFailedProbeIsRetriedOnlyWhileASegmentedDownloadIsUnderWay) {
  test::DownloadWorld world;
  world.set_file(std::string(20 * MiB, 'z'), "\"e\"");
  world.change_faults([](test::ServerFaults& faults) {
    faults.status_for = [](const test::ServedRequest&, int) -> std::optional<int> { return 503; };
  });
  world.start();
  Attempt attempt(world);
  // Calls the engine directly, because Attempt::run would overwrite bytes_before with the count
  // from disk.
  const auto run = [&](std::uint64_t before, std::uint32_t retry) {
    sources::invalidate_cdn_cache(world.cdn_url());
    attempt.tracker.bytes_before = before;
    attempt.tracker.retry = retry;
    auto client = net::shared_client(net::ClientKind::download);
    return download_segmented(**client, TransferSource{world.cdn_url()}, world.package(), attempt.tracker, 8);
  };
  EXPECT_EQ(run(0, 0).kind, AttemptKind::NoRanges);
  EXPECT_EQ(run(100, 0).kind, AttemptKind::NoRanges);  // saved bytes of a single stream only
  // Its presence is what matters here: the content is not a usable plan.
  test::write_file(attempt.paths.segments, "{}");
  EXPECT_EQ(run(0, 0).kind, AttemptKind::NoRanges);
  // A retry needs saved bytes, a segments file and a retry count below the limit: 3 is too many, 2
  // is still accepted.
  EXPECT_EQ(run(100, 3).kind, AttemptKind::NoRanges);
  const auto retried = run(100, 2);
  EXPECT_EQ(retried.kind, AttemptKind::Retry);
  EXPECT_THAT(retried.error.hint, HasSubstr("HEAD HTTP 503"));
}

TEST(SegmentedTransfer, DownloadsInRangesAndFinalises) {
  test::DownloadWorld world;
  // The 5 odd bytes make the last of the eight segments longer: seven of 2621440 bytes and one of
  // 2621445.
  world.set_file(test::pattern_bytes(20 * MiB + 5), "\"seg\"");
  world.start();
  Attempt attempt(world);
  const auto outcome = attempt.run_cdn();
  ASSERT_EQ(outcome.kind, AttemptKind::Done) << outcome.error.hint;
  EXPECT_EQ(outcome.size, 20 * MiB + 5);
  // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of data.
  EXPECT_TRUE(test::read_file(world.package()) == world.body());
  // The validator ends up beside the finished package, while the files needed for resuming are
  // gone.
  EXPECT_EQ(test::read_file(attempt.paths.etag), "\"seg\"");
  EXPECT_FALSE(std::filesystem::exists(attempt.paths.segments));
  EXPECT_FALSE(std::filesystem::exists(attempt.paths.part_etag));
  const auto plan = plan_fresh_segments(20 * MiB + 5, 8);
  const auto gets = world.gets();
  ASSERT_EQ(gets.size(), plan.size());
  std::set<std::string> ranges;
  for (const auto& get : gets) {
    ranges.insert(get.range);
    // If-Range ties the answer to the probed file: if the ETag no longer matches, a server sends
    // the whole file instead of a piece of another version.
    EXPECT_EQ(get.if_range, "\"seg\"");
    EXPECT_EQ(get.status, 206);
  }
  // An HTTP range names its last byte, while end lies one past it: the first segment is asked for
  // as bytes=0-2621439.
  for (const auto& record : plan) EXPECT_TRUE(ranges.count(fmt::format("bytes={}-{}", record.start, record.end - 1)));
  EXPECT_THAT(world.log_lines(), Contains("[download] parallel range mode: 2 active workers, resumed 0 / 20971525 bytes"));
  const auto progress = world.shell().payloads_of("download-progress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), R"({"downloaded":20971525,"total":20971525,"percent":100.0,"source":"ostrel"})");
}

TEST(SegmentedTransfer, AStoreFileInRanges) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(17 * MiB), "\"store-etag\"");
  world.start();
  Attempt attempt(world);
  const auto record = world.store_record();
  const auto outcome = attempt.run(TransferSource{record});
  ASSERT_EQ(outcome.kind, AttemptKind::Done) << outcome.error.hint;
  EXPECT_TRUE(test::read_file(world.package()) == world.body());
  // The stored validator is the key of the Store record, not the server's ETag, which is what
  // If-Range carries below.
  EXPECT_EQ(test::read_file(attempt.paths.etag), sources::store_cache_key(record));
  EXPECT_EQ(test::read_file(attempt.paths.sha256), record.sha256);
  const auto gets = world.gets();
  ASSERT_GE(gets.size(), 2u);
  EXPECT_EQ(gets[0].range, "bytes=0-0");  // the probe
  EXPECT_EQ(gets[1].if_range, "\"store-etag\"");

  // A size in the record that the server contradicts.
  test::DownloadWorld other;
  other.set_file(test::pattern_bytes(17 * MiB), "\"store-etag\"");
  other.start();
  Attempt wrong(other);
  auto shrunk = other.store_record();
  // One byte less than served: 17825791 expected, 17825792 found. The mismatch is fatal, so it is
  // not retried, and it leaves no file behind.
  shrunk.size -= 1;
  const auto refused = wrong.run(TransferSource{shrunk});
  EXPECT_EQ(refused.kind, AttemptKind::Fatal);
  EXPECT_EQ(refused.error, (CmdError{"STORE_BAD_SIZE", "Microsoft Store delivery size mismatch",
                                     fmt::format("expected {}, got {}", 17 * MiB - 1, 17 * MiB)}));
  EXPECT_FALSE(wrong.any_file());
}

TEST(SegmentedTransfer, AnswersThatEndTheRangedMode) {
  struct Case {
    const char* name;
    std::function<void(test::ServerFaults&)> fault;
    AttemptKind kind;
  };
  // A different ETag means another file, so the outcome is Changed. The same ETag with a wrong
  // extent, be it the whole file, too many bytes or a shifted start, means that ranges cannot be
  // relied on, so the outcome is NoRanges.
  const std::vector<Case> cases = {
      {"range answered with another ETag", [](test::ServerFaults& f) { f.head_etag = "\"old\""; }, AttemptKind::Changed},
      {"whole file with the same ETag", [](test::ServerFaults& f) { f.ignore_range = true; }, AttemptKind::NoRanges},
      {"more bytes than the range", [](test::ServerFaults& f) { f.ignore_range_end = true; }, AttemptKind::NoRanges},
      {"range starting elsewhere", [](test::ServerFaults& f) { f.range_shift = 1; }, AttemptKind::NoRanges},
  };
  for (const auto& c : cases) {
    test::DownloadWorld world;
    world.set_file(test::pattern_bytes(20 * MiB), "\"new\"");
    world.change_faults(c.fault);
    world.start();
    sources::invalidate_cdn_cache(world.cdn_url());
    Attempt attempt(world);
    EXPECT_EQ(attempt.run_cdn().kind, c.kind) << c.name;
    // The part file and plan stay for the next attempt.
    EXPECT_TRUE(std::filesystem::exists(attempt.paths.segments)) << c.name;
  }
}

TEST(SegmentedTransfer, APauseSavesTheTableAndTheNextAttemptContinuesFromIt) {
  test::DownloadWorld world;
  // Eight segments of 2.5 MiB: the first two end at 5 MiB, where the third starts.
  world.set_file(test::pattern_bytes(20 * MiB), "\"p\"");
  // The server stops at 6 MiB of the file, 1 MiB into its third segment.
  world.change_faults([](test::ServerFaults& faults) { faults.hold_at = 6 * MiB; });
  world.start();
  Attempt attempt(world);
  std::thread pauser([&] {
    // Both workers wait at the hold point: what was sent before it has arrived by now.
    const auto start = Clock::now();
    while (world.held() < 2 && Clock::now() - start < 5s) std::this_thread::sleep_for(10ms);
    // Gives the workers time to write out what they have already received before the stop.
    std::this_thread::sleep_for(200ms);
    request_pause(world.state());
  });
  const auto paused = attempt.run_cdn();
  // Joined before the first ASSERT: a return with the thread still joinable would end the program.
  pauser.join();
  ASSERT_EQ(paused.kind, AttemptKind::Fatal);
  EXPECT_EQ(paused.error.code, "PAUSED");
  const auto plan = attempt.stored_plan();
  ASSERT_TRUE(plan);
  const std::uint64_t saved = saved_bytes(plan->segments);
  // 5 MiB come from the two finished segments; the rest is the part of the third that arrived
  // before the hold point.
  EXPECT_GT(saved, 5 * MiB);
  EXPECT_LE(saved, 6 * MiB);
  // The count has to follow the table: the length of the part file would give the full 20 MiB.
  EXPECT_EQ(count_partial_bytes(world.package()), saved);

  world.release();
  world.change_faults([](test::ServerFaults& faults) { faults.hold_at.reset(); });
  // The stop flags outlive the attempt and have to be cleared by hand before the same state is
  // used again.
  world.state().cancel = false;
  world.state().pause = false;
  // Marks where the requests of the second attempt begin in the server's list.
  const std::size_t before = world.gets().size();
  const auto resumed = attempt.run_cdn();
  ASSERT_EQ(resumed.kind, AttemptKind::Done) << resumed.error.hint;
  EXPECT_TRUE(test::read_file(world.package()) == world.body());
  const auto all = world.gets();
  const std::vector<test::ServedRequest> second(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  std::set<std::uint64_t> cursors;
  for (const auto& record : plan->segments) {
    // A finished record needs no request and an unfinished one is continued from its cursor, so
    // the starts asked for must equal this set.
    if (!record.finished()) cursors.insert(record.cursor);
  }
  EXPECT_EQ(range_starts(second), cursors);
}

TEST(SegmentedTransfer, PlansItFindsOnDisk) {
  const std::uint64_t size = 20 * MiB;
  {
    // A finished plan: nothing to fetch, the package is finalised.
    test::DownloadWorld world;
    world.set_file(test::pattern_bytes(size), "\"v\"");
    world.start();
    Attempt attempt(world);
    test::write_file(attempt.paths.part, world.body());
    test::write_file(attempt.paths.part_etag, "\"v\"");
    // Two halves, both with the cursor at the end, so nothing remains to be fetched.
    test::write_file(attempt.paths.segments, format_segments_meta(size, "\"v\"", Records{{0, size / 2, size / 2}, {size / 2, size, size}}));
    ASSERT_EQ(attempt.run_cdn().kind, AttemptKind::Done);
    EXPECT_TRUE(world.gets().empty());
    EXPECT_TRUE(test::read_file(world.package()) == world.body());
  }
  {
    // 12 MiB left by a single stream of the same file: a finished head and the rest in ranges.
    test::DownloadWorld world;
    world.set_file(test::pattern_bytes(size), "\"v\"");
    world.start();
    Attempt attempt(world);
    // No segments file is written here, so the length of the part file is the saved progress.
    test::write_file(attempt.paths.part, world.body().substr(0, 12 * MiB));
    test::write_file(attempt.paths.part_etag, "\"v\"");
    ASSERT_EQ(attempt.run_cdn().kind, AttemptKind::Done);
    const auto starts = range_starts(world.gets());
    ASSERT_FALSE(starts.empty());
    // The set is ordered, so its first element is the lowest offset asked for: nothing below 12
    // MiB is fetched again.
    EXPECT_EQ(*starts.begin(), 12 * MiB);
    EXPECT_TRUE(test::read_file(world.package()) == world.body());
  }
  {
    // A plan of another file: discarded with its part file, and every range fetched afresh.
    test::DownloadWorld world;
    world.set_file(test::pattern_bytes(size), "\"v\"");
    world.start();
    Attempt attempt(world);
    // Filled with x, so bytes kept by mistake would show in the final comparison. The plan below
    // claims the first half as finished, yet offset 0 has to be asked for again.
    test::write_file(attempt.paths.part, std::string(size, 'x'));
    test::write_file(attempt.paths.part_etag, "\"other\"");
    test::write_file(attempt.paths.segments,
                     format_segments_meta(size, "\"other\"", Records{{0, size / 2, size / 2}, {size / 2, size / 2, size}}));
    ASSERT_EQ(attempt.run_cdn().kind, AttemptKind::Done);
    EXPECT_EQ(range_starts(world.gets()).count(0), 1u);
    // 20 MiB with eight connections gives eight segments, and one request goes out for each.
    EXPECT_EQ(world.gets().size(), 8u);
    EXPECT_TRUE(test::read_file(world.package()) == world.body());
  }
}

// The engine in a child process killed while its workers write; started again, the download
// fetches only what the saved table lacks and ends with the exact file.
TEST(SegmentedTransfer, KilledMidTransferAndStartedAgain) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(24 * MiB), "\"k\"");
  // Slows the server down, so that the kill lands in the middle of the transfer.
  world.change_faults([](test::ServerFaults& faults) { faults.pace_ms = 20; });
  world.start();
  const CompanionPaths paths = companion_paths(world.package());
  {
    test::ProcessRecipe recipe;
    recipe.argv = {QN_DOWNLOAD_CHILD_EXE, world.cdn_url(), world.package().string()};
    recipe.env_set = world.machine().env();
    test::BackgroundProcess child(recipe);
    // The poll gives up after 20 seconds, so a child that makes no progress fails the checks after
    // the kill instead of hanging the test.
    const auto start = Clock::now();
    // Until the plan is written the full-length part file alone counts as saved bytes.
    const auto saved_enough = [&] {
      return read_segments_file(paths.segments).state == SegmentsFileRead::State::present &&
             count_partial_bytes(world.package()) >= 4 * MiB;
    };
    while (!saved_enough() && Clock::now() - start < 20s) std::this_thread::sleep_for(10ms);
    ::kill(child.pid(), SIGKILL);
    (void)child.wait(5s);
  }
  const auto file = read_segments_file(paths.segments);
  // SIGKILL leaves the child no chance to save on its way out, so the table has to be readable as
  // it was last written during the transfer.
  ASSERT_EQ(file.state, SegmentsFileRead::State::present);
  const auto plan = read_segments_meta(file.bytes);
  ASSERT_TRUE(plan);
  ASSERT_GE(saved_bytes(plan->segments), 4 * MiB);
  const std::size_t before = world.gets().size();

  world.change_faults([](test::ServerFaults& faults) { faults.pace_ms = 0; });
  sources::invalidate_cdn_cache(world.cdn_url());
  // A fresh context in this process: what carries over from the killed child is what lies on disk.
  DownloadCtx ctx = world.make_ctx();
  // The whole retry driver runs here, not a single attempt, so finding and resuming the saved plan
  // is checked from the outermost call.
  auto result = download_with_retries(world.cdn_url(), world.package(), ctx);
  ASSERT_TRUE(result) << result.error().hint;
  EXPECT_TRUE(test::read_file(world.package()) == world.body());
  const auto all = world.gets();
  const std::vector<test::ServedRequest> second(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  std::set<std::uint64_t> cursors;
  for (const auto& record : plan->segments) {
    if (!record.finished()) cursors.insert(record.cursor);
  }
  // Neither a finished segment nor the saved head of an unfinished one is fetched again.
  EXPECT_EQ(range_starts(second), cursors);
}

// One worker (one connection) over 24 MiB in three 8 MiB ranges: the first range is the one
// whose answer ends after 1 MiB.
TEST(SegmentedTransfer, ARangeThatEndsEarlyIsRetriedWithItsProgressSaved) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(24 * MiB), "\"c\"");
  world.change_faults([](test::ServerFaults& faults) { faults.short_after = 1 * MiB; });
  world.start();
  sources::invalidate_cdn_cache(world.cdn_url());  // the probe's answer of an earlier test
  Attempt attempt(world);
  // With one connection a single worker takes the segments, so the break falls in a known place:
  // the first one.
  const auto outcome = attempt.run_cdn(1);
  EXPECT_EQ(outcome.kind, AttemptKind::Retry);
  EXPECT_EQ(outcome.error.code, "NETWORK_ERROR");
  EXPECT_EQ(outcome.error.message, "Network connection failed");
  // The two figures are the bytes received and the bytes expected for the range, 1 MiB of 8 MiB.
  EXPECT_EQ(outcome.error.hint,
            "Unable to reach the official CDN (Segment stream closed early (1048576 / 8388608)). Check the network or proxy "
            "and retry. Valid checkpoints will be reused.");
  const auto plan = attempt.stored_plan();
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->segments.size(), 3u);
  // The table has to hold what arrived before the break, so that the next attempt can ask from 1
  // MiB onwards.
  EXPECT_EQ(plan->segments[0].cursor, 1 * MiB);
  EXPECT_EQ(count_partial_bytes(world.package()), 1 * MiB);
  EXPECT_FALSE(std::filesystem::exists(world.package()));
}

// A part file that cannot grow to the package's size (the process may write at most 1 MiB per
// file) fails before any range is asked for, in the child so the limit stays there.
TEST(SegmentedTransfer, APartFileThatCannotBePreAllocatedIsFatal) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(24 * MiB), "\"a\"");
  world.start();
  test::ProcessRecipe recipe;
  // bash counts this limit in units of 1024 bytes, so 1024 of them make 1 MiB. Ignoring XFSZ turns
  // the signal that would kill the process into a failed call the engine can report. exec keeps
  // the limit and the ignored signal for the child, whose path arrives as $0 and its arguments as
  // $@.
  recipe.argv = {"/bin/bash", "-c", "ulimit -f 1024; trap '' XFSZ; exec \"$0\" \"$@\"", QN_DOWNLOAD_CHILD_EXE,
                 world.cdn_url(), world.package().string()};
  recipe.env_set = world.machine().env();
  recipe.limit = 30s;
  const auto result = test::run_process(recipe);
  EXPECT_EQ(result.exit_code, 1) << result.err;
  // Code, message and hint are separated by tabs. Error 27 is the system's answer to growing a
  // file past the limit.
  EXPECT_EQ(result.out, "error IO_ERROR\tUnable to pre-allocate disk space\tFile too large (os error 27)\n");
  EXPECT_TRUE(world.gets().empty()) << "refused before any range was asked for";
  EXPECT_FALSE(std::filesystem::exists(world.package()));
}

}  // namespace
}  // namespace qn::download
