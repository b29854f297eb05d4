/*
 * Runs the single-stream download against a local test server and checks the outcome, the requests
 * the server saw, the events sent to the shell and the files left beside the package. Most tests
 * prepare a world, set its faults, start it and then run one attempt; saved bytes and their
 * validator wait in companion files for the next attempt. The same path is tried with CDN
 * addresses and with store records, which differ in expected size, validator and the meaning of a
 * 403. The last test leaves the single attempt behind and uses a killed child process followed by
 * the retrying download.
 */
#include "download/single_stream.hpp"

#include <csignal>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"
#include "download/retry_drivers.hpp"
#include "download/segments_file.hpp"
#include "download_world.hpp"
#include "net/service_hosts.hpp"
#include "sources/store_cache.hpp"
#include "support/process.hpp"

namespace qn::download {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One attempt of the single stream against the world's server.
struct Attempt {
  // Held by reference, so the world has to outlive the attempt.
  test::DownloadWorld& world;
  // Must stay declared before the tracker: members are initialised in declaration order, and the
  // tracker is built from this context.
  DownloadCtx ctx;
  RetryTracker tracker;
  CompanionPaths paths;

  explicit Attempt(test::DownloadWorld& w) : world(w), ctx(w.make_ctx()), tracker(ctx), paths(companion_paths(w.package())) {}

  AttemptOutcome run(const TransferSource& source, bool fallback = false) {
    // Counted from disk on each run, so a second run on the same object starts from what the first
    // one saved.
    tracker.bytes_before = count_partial_bytes(world.package());
    // Store files and CDN files go through different shared clients, so the source decides which
    // one is used.
    auto client = net::shared_client(source.is_store() ? net::ClientKind::store_delivery
                                                           : net::ClientKind::download);
    return download_single_stream(**client, source, world.package(), tracker, fallback);
  }
  AttemptOutcome run_cdn(bool fallback = false) { return run(TransferSource{world.cdn_url()}, fallback); }
  std::vector<std::string> statuses() const { return world.shell().payloads_of("download-status"); }
  bool exists(const std::filesystem::path& path) const { return std::filesystem::exists(path); }
};

// A world serving 100 pattern bytes under the ETag "e1", with 10 of them saved.
struct ResumeWorld : test::DownloadWorld {
  // The file is set first because the part file is cut from the world's body. A count above 100 is
  // clamped by substr: asking for 150 saves the whole 100 bytes.
  explicit ResumeWorld(std::size_t saved = 10, std::string saved_etag = "\"e1\"") {
    set_file(test::pattern_bytes(100), "\"e1\"");
    const CompanionPaths paths = companion_paths(package());
    test::write_file(paths.part, body().substr(0, saved));
    test::write_file(paths.part_etag, saved_etag);
  }
};

TEST(SingleStream, ResumesWithRangeAndIfRange) {
  ResumeWorld world;
  world.start();
  Attempt attempt(world);
  const auto outcome = attempt.run_cdn();
  ASSERT_EQ(outcome.kind, AttemptKind::Done) << outcome.error.hint;
  EXPECT_EQ(outcome.size, 100u);
  EXPECT_EQ(test::read_file(world.package()), world.body());
  // A single request proves that the 10 saved bytes were continued and not fetched again.
  const auto gets = world.gets();
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].range, "bytes=10-");
  EXPECT_EQ(gets[0].if_range, "\"e1\"");
  EXPECT_EQ(gets[0].status, 206);
  // After success the validator moves to the finished package's own companion file, and the two
  // part files are gone.
  EXPECT_EQ(test::read_file(attempt.paths.etag), "\"e1\"");
  EXPECT_FALSE(attempt.exists(attempt.paths.part));
  EXPECT_FALSE(attempt.exists(attempt.paths.part_etag));
  EXPECT_TRUE(attempt.statuses().empty());
  const auto progress = world.shell().payloads_of("download-progress");
  ASSERT_GE(progress.size(), 2u);
  // Progress starts at the saved bytes: 10 of 100 is reported as 10.0 percent before the transfer
  // adds to it.
  EXPECT_EQ(progress.front(), R"({"downloaded":10,"total":100,"percent":10.0,"source":"ostrel"})");
  EXPECT_EQ(progress.back(), R"({"downloaded":100,"total":100,"percent":100.0,"source":"ostrel"})");
}

TEST(SingleStream, AWholeFileInPlaceOfARangeStartsOverAndSaysSo) {
  ResumeWorld world;
  world.change_faults([](test::ServerFaults& faults) { faults.ignore_range = true; });
  world.start();
  Attempt attempt(world);
  // A retry number other than zero shows that the status events carry the tracker's count.
  attempt.tracker.retry = 2;
  const auto outcome = attempt.run_cdn(true);
  ASSERT_EQ(outcome.kind, AttemptKind::Done) << outcome.error.hint;
  EXPECT_EQ(test::read_file(world.package()), world.body());
  ASSERT_EQ(world.gets().size(), 1u);
  EXPECT_EQ(world.gets()[0].status, 200);
  // Dropping the saved bytes is announced with saved at 0. Although the run is flagged as a
  // fallback, no fallback phase appears when the transfer starts over.
  EXPECT_THAT(attempt.statuses(),
              ElementsAre(R"({"phase":"restarting","retry":2,"max_retries":8,"delay_ms":0,"saved":0})",
                          R"({"phase":"transferring","retry":2,"max_retries":8,"delay_ms":0,"saved":100})"));
}

TEST(SingleStream, AnswersThatDoNotContinueAreFetchedAgainInTheSameAttempt) {
  struct Case {
    const char* name;
    std::function<void(test::ServerFaults&)> fault;
    std::size_t saved;
    int first_status;
  };
  // In the first two cases the server answers 206, but the answer does not confirm that it
  // continues at byte 10 of a known total. In the third, the 150 requested bytes become a complete
  // 100-byte part file, so the range would begin at 100, just past the last byte, and the server
  // answers 416.
  const std::vector<Case> cases = {
      {"range starts elsewhere", [](test::ServerFaults& f) { f.range_shift = 1; }, 10, 206},
      {"asterisk total", [](test::ServerFaults& f) { f.asterisk_total = true; }, 10, 206},
      {"range past the end", [](test::ServerFaults&) {}, 150, 416},
  };
  for (const auto& c : cases) {
    ResumeWorld world(c.saved);
    world.change_faults(c.fault);
    world.start();
    Attempt attempt(world);
    const auto outcome = attempt.run_cdn();
    ASSERT_EQ(outcome.kind, AttemptKind::Done) << c.name << ": " << outcome.error.hint;
    EXPECT_EQ(test::read_file(world.package()), world.body()) << c.name;
    const auto gets = world.gets();
    // Two requests within one run: the refused answer does not use up a retry, and the second
    // request asks for the whole file.
    ASSERT_EQ(gets.size(), 2u) << c.name;
    EXPECT_EQ(gets[0].status, c.first_status) << c.name;
    EXPECT_EQ(gets[1].range, "") << c.name;
    EXPECT_EQ(gets[1].if_range, "") << c.name;
  }
}

TEST(SingleStream, WeakOrChangedEtagsStartFromZero) {
  {
    // If-Range needs a strong validator, and the W/ prefix marks a weak one, so the saved 10 bytes
    // cannot be offered for continuation.
    ResumeWorld world(10, "W/\"e1\"");
    world.start();
    Attempt attempt(world);
    ASSERT_EQ(attempt.run_cdn().kind, AttemptKind::Done);
    ASSERT_EQ(world.gets().size(), 1u);
    EXPECT_EQ(world.gets()[0].range, "");
    EXPECT_EQ(test::read_file(world.package()), world.body());
  }
  {
    // The file changed on the server since the bytes were saved: If-Range refuses the range.
    ResumeWorld world(10, "\"e0\"");
    world.start();
    Attempt attempt(world);
    ASSERT_EQ(attempt.run_cdn().kind, AttemptKind::Done);
    ASSERT_EQ(world.gets().size(), 1u);
    // The old validator is strong, so it is sent; the server finds that it no longer matches and
    // answers 200 with the full body. One request is enough, since that body is used directly.
    EXPECT_EQ(world.gets()[0].if_range, "\"e0\"");
    EXPECT_EQ(world.gets()[0].status, 200);
    EXPECT_EQ(test::read_file(world.package()), world.body());
    // The validator on disk must be the one of the new body, or the next comparison would be made
    // against a file that is gone.
    EXPECT_EQ(test::read_file(attempt.paths.etag), "\"e1\"");
    EXPECT_THAT(attempt.statuses().front(), HasSubstr("restarting"));
  }
  {
    // A validator that is not visible ASCII never goes into a header.
    ResumeWorld world(10, "\"e1\"\x01");
    world.start();
    Attempt attempt(world);
    ASSERT_EQ(attempt.run_cdn().kind, AttemptKind::Done);
    EXPECT_EQ(world.gets()[0].range, "");
  }
}

TEST(SingleStream, AShortBodyKeepsItsBytesForTheNextAttempt) {
  ResumeWorld world;
  // The server stops after sending 50 bytes of the remaining 90, so the part file ends at 10 + 50
  // = 60.
  world.change_faults([](test::ServerFaults& faults) { faults.short_after = 50; });
  world.start();
  Attempt attempt(world);
  const auto outcome = attempt.run_cdn();
  ASSERT_EQ(outcome.kind, AttemptKind::Retry);
  EXPECT_EQ(outcome.error.code, "NETWORK_ERROR");
  EXPECT_THAT(outcome.error.hint, HasSubstr("Transfer closed early (60 / 100 bytes, progress saved)"));
  EXPECT_EQ(test::read_file(attempt.paths.part), world.body().substr(0, 60));
  // The validator has to stay with the part file; without it the next attempt could not ask for a
  // range.
  EXPECT_EQ(test::read_file(attempt.paths.part_etag), "\"e1\"");

  // The same attempt object runs again, now against a server that sends the full remainder, and
  // picks up at byte 60.
  world.change_faults([](test::ServerFaults& faults) { faults.short_after.reset(); });
  ASSERT_EQ(attempt.run_cdn().kind, AttemptKind::Done);
  EXPECT_EQ(world.gets().back().range, "bytes=60-");
  EXPECT_EQ(test::read_file(world.package()), world.body());
}

TEST(SingleStream, StatusesOfTheServer) {
  // 404 and 403 end the download, while 503, 429 and 408 are worth another try.
  for (const auto& [status, kind] : std::vector<std::pair<int, AttemptKind>>{
           {404, AttemptKind::Fatal}, {403, AttemptKind::Fatal}, {503, AttemptKind::Retry}, {429, AttemptKind::Retry},
           {408, AttemptKind::Retry}}) {
    test::DownloadWorld world;
    world.set_file("body", "\"e\"");
    // The status is copied into both lambdas because the server calls the inner one later, while
    // requests are being served.
    world.change_faults([status = status](test::ServerFaults& faults) {
      faults.status_for = [status](const test::ServedRequest&, int) -> std::optional<int> { return status; };
    });
    world.start();
    Attempt attempt(world);
    const auto outcome = attempt.run_cdn();
    EXPECT_EQ(outcome.kind, kind) << status;
    EXPECT_THAT(outcome.error.hint, HasSubstr("HTTP " + std::to_string(status))) << status;
    // Nothing was saved beforehand, so a part file here could only hold the body of an error
    // answer.
    EXPECT_FALSE(attempt.exists(attempt.paths.part)) << status;
  }
}

TEST(SingleStream, StoreFiles) {
  {
    // A 200 without Content-Length: the record's size is the expected size.
    test::DownloadWorld world;
    world.set_file(test::pattern_bytes(5000), "\"s\"");
    // The cut lies far beyond the 5000-byte body, so no bytes are lost; the fault serves only to
    // leave the length out of the answer.
    world.change_faults([](test::ServerFaults& faults) { faults.short_after = 1'000'000; });
    world.start();
    Attempt attempt(world);
    const auto record = world.store_record();
    const auto outcome = attempt.run(TransferSource{record});
    ASSERT_EQ(outcome.kind, AttemptKind::Done) << outcome.error.hint;
    EXPECT_EQ(test::read_file(world.package()), world.body());
    // For a store file the saved validator is the key derived from the record, not the ETag "s"
    // that the server sent. The record's hash is stored next to it.
    EXPECT_EQ(test::read_file(attempt.paths.etag), sources::store_cache_key(record));
    EXPECT_EQ(test::read_file(attempt.paths.sha256), record.sha256);
    EXPECT_EQ(world.gets()[0].host, net::k_store_download_host);
  }
  {
    // A part file as long as the record's size cannot be continued.
    test::DownloadWorld world;
    world.set_file(test::pattern_bytes(5000), "\"s\"");
    world.start();
    Attempt attempt(world);
    const auto record = world.store_record();
    // The validator matches, so length alone rules out continuing. The filler bytes differ from
    // the real body, which makes the final comparison fail if they were kept.
    test::write_file(attempt.paths.part, std::string(5000, 'x'));
    test::write_file(attempt.paths.part_etag, sources::store_cache_key(record));
    ASSERT_EQ(attempt.run(TransferSource{record}).kind, AttemptKind::Done);
    EXPECT_EQ(world.gets()[0].range, "");
    EXPECT_EQ(test::read_file(world.package()), world.body());
  }
  {
    // An expired address, and a Content-Length that is not the catalogue's.
    test::DownloadWorld world;
    world.set_file(test::pattern_bytes(5000), "\"s\"");
    world.change_faults([](test::ServerFaults& faults) {
      // Only the first request gets the 403; later ones are answered normally, so the second run
      // below reaches the size check.
      faults.status_for = [](const test::ServedRequest&, int index) -> std::optional<int> {
        return index == 0 ? std::optional(403) : std::nullopt;
      };
    });
    world.start();
    Attempt attempt(world);
    auto record = world.store_record();
    const auto expired = attempt.run(TransferSource{record});
    // The same status is fatal for a CDN address. For a store record it has a kind of its own, so
    // the caller can tell an expired address from a lost file.
    EXPECT_EQ(expired.kind, AttemptKind::Expired);
    EXPECT_THAT(expired.error.hint, HasSubstr("Store HTTP 403"));
    // One byte less than the server's 5000 is enough: a size mismatch is fatal and not retried.
    record.size = 4999;
    const auto wrong = attempt.run(TransferSource{record});
    EXPECT_EQ(wrong.kind, AttemptKind::Fatal);
    EXPECT_EQ(wrong.error, (CmdError{"STORE_BAD_SIZE", "Microsoft Store delivery size mismatch", "expected 4999, got 5000"}));
  }
}

TEST(SingleStream, APlanOfSegmentsIsContinuedFromItsFirstUnfinishedCursor) {
  // The part file already has its full 100 bytes, as in a segmented transfer, so its length says
  // nothing about progress and the plan has to.
  ResumeWorld world(100);
  world.start();
  Attempt attempt(world);
  // The first segment stopped at 40, so the stream continues there. Bytes 50 to 70 are marked as
  // saved too, but one continuous stream fetches them again.
  const std::vector<SegmentRecord> records{{0, 40, 50}, {50, 70, 100}};
  test::write_file(attempt.paths.segments, format_segments_meta(100, "\"e1\"", records));
  ASSERT_EQ(attempt.run_cdn(true).kind, AttemptKind::Done);
  EXPECT_EQ(world.gets()[0].range, "bytes=40-");
  EXPECT_EQ(test::read_file(world.package()), world.body());
  // The plan must go once the package is complete, since it describes a part file that no longer
  // exists.
  EXPECT_FALSE(attempt.exists(attempt.paths.segments));
  EXPECT_THAT(attempt.statuses(),
              ElementsAre(R"({"phase":"fallback","retry":0,"max_retries":8,"delay_ms":0,"saved":40})",
                          R"({"phase":"transferring","retry":0,"max_retries":8,"delay_ms":0,"saved":100})"));
}

TEST(SingleStream, APauseLandsWhileWaitingForHeadersAndDuringTheBody) {
  for (const bool in_head : {true, false}) {
    ResumeWorld world;
    // The server either withholds the headers or stops at byte 50 of the file. That position is
    // absolute: with 10 bytes saved, 40 more arrive and the part file ends at 50.
    world.change_faults([in_head](test::ServerFaults& faults) {
      if (in_head) faults.hold_head = true;
      else faults.hold_at = 50;
    });
    world.start();
    Attempt attempt(world);
    // The pause comes from a second thread because the attempt blocks this one. The 150 ms give
    // the request time to reach the held server.
    std::thread pauser([&] {
      std::this_thread::sleep_for(150ms);
      request_pause(world.state());
    });
    const auto start = Clock::now();
    const auto outcome = attempt.run_cdn();
    const auto waited = Clock::now() - start;
    // Joined before the checks, as destroying a thread that is still joinable ends the process.
    pauser.join();
    EXPECT_EQ(outcome.kind, AttemptKind::Fatal) << in_head;
    EXPECT_EQ(outcome.error.code, "PAUSED") << in_head;
    EXPECT_LT(waited, 1s) << in_head;  // within a slice of the pause
    // The server is let go only after the time was taken, so it was the pause and not an answer
    // that ended the wait.
    world.release();
    EXPECT_EQ(test::read_file(attempt.paths.part), world.body().substr(0, in_head ? 10 : 50)) << in_head;
  }
}

// The engine in a child process that is killed in the middle of the body; the download started
// again continues from the saved bytes and ends with the exact file.
TEST(SingleStream, KilledMidTransferAndStartedAgain) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(4 * 1024 * 1024), "\"k1\"");
  // Slows the body down so that the 4 MiB are still under way when the child is killed.
  world.change_faults([](test::ServerFaults& faults) { faults.pace_ms = 40; });
  world.start();
  const CompanionPaths paths = companion_paths(world.package());
  {
    test::ProcessRecipe recipe;
    recipe.argv = {QN_DOWNLOAD_CHILD_EXE, world.cdn_url(), world.package().string()};
    // The child gets the test machine's environment, so it works in the same prepared surroundings
    // as this process.
    recipe.env_set = world.machine().env();
    test::BackgroundProcess child(recipe);
    // The wait ends once 1 MiB is on disk, or after 20 seconds so that a stuck child cannot hang
    // the test.
    const auto start = Clock::now();
    while (count_partial_bytes(world.package()) < 1024 * 1024 && Clock::now() - start < 20s) std::this_thread::sleep_for(10ms);
    ::kill(child.pid(), SIGKILL);
    (void)child.wait(5s);
  }
  // Read only after the child was waited for, when nothing adds to the file any more. It may well
  // be above 1 MiB, because the child kept writing between the last count and the kill.
  const std::uint64_t saved = std::filesystem::file_size(paths.part);
  ASSERT_GE(saved, 1024u * 1024);
  // A complete file would mean that the kill came too late to test anything.
  ASSERT_LT(saved, world.body().size());
  // What a killed process leaves behind must be an exact prefix of the body, or continuing from
  // its length would corrupt the package.
  EXPECT_EQ(test::read_file(paths.part), world.body().substr(0, saved));

  world.change_faults([](test::ServerFaults& faults) { faults.pace_ms = 0; });
  DownloadCtx ctx = world.make_ctx();
  // The retrying entry point is used here, with a fresh context, so what it knows of the earlier
  // transfer comes from the files on disk.
  auto result = download_with_retries(world.cdn_url(), world.package(), ctx);
  ASSERT_TRUE(result) << result.error().hint;
  EXPECT_EQ(test::read_file(world.package()), world.body());
  // The server lives in this process and outlasts the child, so its list holds the requests of
  // both: the child's first and the resumed one last.
  const auto gets = world.gets();
  ASSERT_GE(gets.size(), 2u);
  EXPECT_EQ(gets.front().range, "");
  EXPECT_EQ(gets.back().range, "bytes=" + std::to_string(saved) + "-");
  EXPECT_EQ(gets.back().if_range, "\"k1\"");
  EXPECT_EQ(gets.back().status, 206);
}

}  // namespace
}  // namespace qn::download
