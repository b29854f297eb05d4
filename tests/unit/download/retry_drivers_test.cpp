/*
 * Drives download_with_retries and download_from_store through scripted attempts and checks the
 * delays, connection counts, notices, log lines and final error that come out. The harness swaps
 * the sleep and transfer seams of the context, so no network is used and back-offs take no time,
 * apart from one test that puts the real wait back. A scripted transfer takes the next step, grows
 * the part file and returns an outcome; progress reaches the driver through what is on disk. The
 * part file therefore has to exist before the first step. A harness serves one run, since its
 * script position and records are not reset.
 */
#include "download/retry_drivers.hpp"

#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/ui_language.hpp"
#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"
#include "sources/store_cache.hpp"
#include "support/temp_dir.hpp"

namespace qn::download {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;

// One scripted attempt: what it returns and how many bytes it adds to the part file.
struct Step {
  AttemptKind kind = AttemptKind::Retry;
  std::uint64_t adds = 0;
  std::string validator = "\"e\"";  // written to part.etag when bytes are added
};

Step retry(std::uint64_t adds, std::string validator = "\"e\"") { return {AttemptKind::Retry, adds, std::move(validator)}; }
Step kind(AttemptKind kind) { return {kind, 0, "\"e\""}; }

// One call of a transfer seam. The segmented seam fills connections and the single-stream seam
// fills fallback; retry is the tracker's count at the time of the call.
struct Call {
  bool segmented = false;
  std::uint32_t connections = 0;
  bool fallback = false;
  std::uint32_t retry = 0;
  std::string url;
};

// A driver run over scripted transfers and a sleeper that only records.
struct Harness {
  test::TempDir dir;
  std::filesystem::path package = dir / "Quillon-x64.msix";
  DownloadState state;
  // Built on state, so state has to be declared above it: members are initialised in the order of
  // declaration.
  DownloadCtx ctx{state};
  std::vector<Step> script;
  std::size_t next = 0;
  std::vector<Call> calls;
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<DownloadStatus> statuses;
  std::vector<std::string> log;
  // Runs inside the fake sleep, after the delay is recorded and before the stop flag is read, so a
  // test can request a pause in the middle of a back-off.
  std::function<void()> on_sleep;
  std::optional<std::string> store_key;  // the validator a Store attempt writes

  // The callbacks and seams capture this, so a harness must stay where it was built: a copy would
  // still write to the old object.
  Harness() {
    // The tests compare message text word for word, so the interface language is fixed before a
    // message can be built.
    store_ui_language(true);
    ctx.status = [this](const DownloadStatus& status) { statuses.push_back(status); };
    ctx.log = [this](std::string_view text) { log.emplace_back(text); };
    ctx.seams.sleep = [this](DownloadState& s, std::chrono::milliseconds delay) -> Result<void> {
      sleeps.push_back(delay);
      if (on_sleep) on_sleep();
      if (s.cancel) return std::unexpected(make_stop_error(s));
      return {};
    };
    ctx.seams.segmented = [this](net::HttpClient&, const TransferSource& source, const std::filesystem::path&,
                                 RetryTracker& tracker, std::uint32_t connections) {
      calls.push_back({true, connections, false, tracker.retry, source.url()});
      return play(source);
    };
    ctx.seams.single_stream = [this](net::HttpClient&, const TransferSource& source, const std::filesystem::path&,
                                     RetryTracker& tracker, bool fallback) {
      calls.push_back({false, 0, fallback, tracker.retry, source.url()});
      return play(source);
    };
  }

  AttemptOutcome play(const TransferSource& source) {
    // A driver that makes one attempt too many gets SCRIPT_END, a code that differs from those of
    // the scripted outcomes.
    if (next >= script.size()) return AttemptOutcome::fatal(CmdError{"SCRIPT_END", "no more steps", ""});
    const Step step = script[next++];
    // A step that adds nothing leaves both files as they are. Otherwise the part file is
    // lengthened from its present count: two steps of 100 KiB leave 200 KiB.
    if (step.adds > 0) {
      const auto paths = companion_paths(package);
      std::filesystem::resize_file(paths.part, count_partial_bytes(package) + step.adds);
      // A Store attempt with store_key set writes that key and ignores the step's validator, so
      // the saved bytes count as belonging to the Store record.
      test::write_file(paths.part_etag, source.is_store() && store_key ? *store_key : step.validator);
    }
    switch (step.kind) {
      // The size reported is what has gathered on disk over the whole script, not what this step
      // added.
      case AttemptKind::Done: return AttemptOutcome::done(count_partial_bytes(package));
      case AttemptKind::Fatal: return AttemptOutcome::fatal(CmdError{"IO_ERROR", "Failed to write file", "disk"});
      case AttemptKind::Retry: return AttemptOutcome::retry(cdn_network_error("Transfer interrupted"));
      case AttemptKind::Restart: return AttemptOutcome::restart(cdn_network_error("restart"));
      case AttemptKind::Expired: return AttemptOutcome::expired(cdn_network_error("Store HTTP 403"));
      case AttemptKind::NoRanges: return AttemptOutcome::no_ranges();
      case AttemptKind::Changed: return AttemptOutcome::changed();
    }
    return AttemptOutcome::no_ranges();
  }

  Result<std::uint64_t> run_cdn(std::vector<Step> steps) {
    script = std::move(steps);
    // resize_file in play() fails on a missing file, so an empty part file is laid down first.
    test::write_file(companion_paths(package).part, "");
    return download_with_retries("https://cdn.invalid/Quillon-x64.msix", package, ctx);
  }

  // Single-stream calls are left out, so the list shows how the connection count moves from one
  // ranged attempt to the next.
  std::vector<std::uint32_t> segmented_connections() const {
    std::vector<std::uint32_t> seen;
    for (const auto& call : calls) {
      if (call.segmented) seen.push_back(call.connections);
    }
    return seen;
  }
  // Plain numbers compare directly with the expected lists and print readably when a check fails.
  std::vector<long> sleep_ms() const {
    std::vector<long> ms;
    for (auto delay : sleeps) ms.push_back(static_cast<long>(delay.count()));
    return ms;
  }
};

std::vector<Step> repeat(std::size_t count, Step step) { return std::vector<Step>(count, step); }

TEST(RetryDrivers, BackOffAndGivingUp) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<long> delays;
    std::uint32_t retries;
  };
  // The first attempt is not a retry, so nine steps make eight retries. An attempt of 512 KiB
  // counts as good; with 100 KiB or less the delay doubles from 1500 ms and the fourth slow
  // attempt in a row ends the run. In the last case the attempt of 600 KiB counts as the first of
  // a new row: it waits 1500 ms, the next two slow ones wait 3000 and 6000, and the third ends the
  // run after five retries.
  std::vector<Case> cases = {
      {"every attempt adds 512 KiB: eight retries of 1500 ms", repeat(9, retry(512 * KiB)), std::vector<long>(8, 1500), 8},
      {"attempts adding less: 1500, 3000, 6000, then give up", repeat(4, retry(100 * KiB)), {1500, 3000, 6000}, 3},
      {"no progress at all", repeat(4, retry(0)), {1500, 3000, 6000}, 3},
      {"a good attempt brings the delay back",
       {retry(1), retry(1), retry(600 * KiB), retry(1), retry(1), retry(1)},
       {1500, 3000, 1500, 3000, 6000},
       5},
  };
  for (auto& c : cases) {
    Harness h;
    auto result = h.run_cdn(c.steps);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(h.sleep_ms(), c.delays) << c.name;
    // No step is left over, so the driver did not give up early; an attempt too many would show as
    // SCRIPT_END in the code below.
    EXPECT_EQ(h.next, c.steps.size()) << c.name;
    // Taken after the run, because the hint quotes the bytes on disk at the end: nine steps of 512
    // KiB give 4718592.
    const std::uint64_t saved = count_partial_bytes(h.package);
    EXPECT_EQ(result.error().code, "NETWORK_ERROR") << c.name;
    EXPECT_EQ(result.error().message, "Network connection failed") << c.name;
    EXPECT_EQ(result.error().hint, fmt::format("Retried {} times. Resumable data: {} bytes. Check the network or proxy and "
                                               "retry.",
                                               c.retries, saved))
        << c.name;
    EXPECT_THAT(h.log, Contains(HasSubstr(fmt::format("[download] exhausted {} retries: ", c.retries)))) << c.name;
    // Checked with ASSERT because the loop indexes delays by the position of the notice. One
    // notice goes out per wait and none for the final failure.
    ASSERT_EQ(h.statuses.size(), c.delays.size()) << c.name;
    for (std::size_t i = 0; i < h.statuses.size(); ++i) {
      EXPECT_EQ(h.statuses[i].phase, StatusPhase::retrying);
      EXPECT_EQ(h.statuses[i].retry, i + 1) << c.name;  // the retry being announced
      // The announced maximum stays 8, even in the cases that give up after three or five retries.
      EXPECT_EQ(h.statuses[i].max_retries, 8u);
      EXPECT_EQ(h.statuses[i].delay_ms, static_cast<std::uint64_t>(c.delays[i]));
    }
  }
}

TEST(RetryDrivers, ConnectionsHalveAfterSlowAttemptsOnly) {
  Harness h;
  // 5 MiB keeps the eight connections; an attempt of 1 MiB halves the next one, down to a floor of
  // one: 8, 8, 4, 2, 1, 1.
  auto result = h.run_cdn({retry(5 * MiB), retry(1 * MiB), retry(1 * MiB), retry(1 * MiB), retry(1 * MiB), kind(AttemptKind::Done)});
  ASSERT_TRUE(result) << result.error().hint;
  EXPECT_EQ(h.segmented_connections(), (std::vector<std::uint32_t>{8, 8, 4, 2, 1, 1}));
  // 1 MiB is slow for the connection count yet good for the back-off, so the delay stays at its
  // first value.
  EXPECT_EQ(h.sleep_ms(), std::vector<long>(5, 1500));
  EXPECT_EQ(*result, 9 * MiB);
}

TEST(RetryDrivers, AWeakValidatorSavesNothing) {
  Harness h;
  // The part file grows by 100 KiB per attempt, but a weak validator cannot vouch for byte ranges,
  // so nothing is reported as resumable. Four slow attempts are enough to make the driver give up.
  auto result = h.run_cdn(repeat(4, retry(100 * KiB, "W/\"weak\"")));
  ASSERT_FALSE(result);
  ASSERT_FALSE(h.statuses.empty());
  for (const auto& status : h.statuses) EXPECT_EQ(status.saved, 0u);
  EXPECT_THAT(result.error().hint, HasSubstr("Resumable data: 0 bytes."));
  EXPECT_EQ(count_partial_bytes(h.package), 400 * KiB);  // the bytes stay on disk
}

TEST(RetryDrivers, FallbackToOneStreamStaysForTheCall) {
  Harness h;
  // The switch to a single stream does not use up a retry: after it and one interrupted attempt
  // the count is 1, not 2. The fallback flag marks the first single-stream call; the next one
  // stays single-stream with the flag off.
  auto result = h.run_cdn({kind(AttemptKind::NoRanges), retry(1 * MiB), kind(AttemptKind::Done)});
  ASSERT_TRUE(result);
  ASSERT_EQ(h.calls.size(), 3u);
  EXPECT_TRUE(h.calls[0].segmented);
  EXPECT_FALSE(h.calls[1].segmented);
  EXPECT_TRUE(h.calls[1].fallback);
  EXPECT_FALSE(h.calls[2].segmented);
  EXPECT_FALSE(h.calls[2].fallback);
  EXPECT_EQ(h.calls[2].retry, 1u);
  EXPECT_THAT(h.log, Contains("[download] server/proxy does not support multi-range, falling back to single stream"));
}

TEST(RetryDrivers, AChangedFileRestartsWithoutSavedBytes) {
  Harness h;
  // Written out because kind() adds no bytes. 1 MiB is on disk when the restart is announced, yet
  // the notice reports 0 saved, as those bytes belong to a file that has changed.
  auto result = h.run_cdn({{AttemptKind::Changed, 1 * MiB, "\"e\""}, kind(AttemptKind::Done)});
  ASSERT_TRUE(result);
  ASSERT_EQ(h.statuses.size(), 1u);
  EXPECT_EQ(h.statuses[0].phase, StatusPhase::restarting);
  EXPECT_EQ(h.statuses[0].saved, 0u);
  EXPECT_EQ(h.statuses[0].delay_ms, 1500u);
  EXPECT_THAT(h.log, Contains("[download] validator or range changed, rechecking the package"));
  EXPECT_THAT(h.log, Contains(HasSubstr("[NETWORK_ERROR] Network connection failed")));
}

TEST(RetryDrivers, FatalEndsAtOnce) {
  Harness h;
  auto result = h.run_cdn({kind(AttemptKind::Fatal), kind(AttemptKind::Done)});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "IO_ERROR");
  EXPECT_EQ(result.error().hint, "disk");
  EXPECT_TRUE(h.sleeps.empty());
  EXPECT_EQ(h.next, 1u);
  // A plain address has nothing to refresh it with, so an expired one ends the download with the
  // attempt's own error.
  Harness expired;
  EXPECT_EQ(expired.run_cdn({kind(AttemptKind::Expired)}).error().hint, cdn_network_error("Store HTTP 403").hint);
}

TEST(RetryDrivers, APauseDuringTheBackOffEndsWithPaused) {
  Harness h;
  h.on_sleep = [&] { request_pause(h.state); };
  auto result = h.run_cdn({retry(1 * MiB), kind(AttemptKind::Done)});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "PAUSED");
  EXPECT_EQ(h.next, 1u);

  // The real wait of a back-off ends within a slice of the pause.
  Harness real;
  // An empty seam makes the driver use its own wait. 1 MiB of progress asks for 1500 ms and the
  // pause comes after about 100, so an end within one second shows that the wait was cut short.
  real.ctx.seams.sleep = nullptr;
  std::thread pauser([&] {
    std::this_thread::sleep_for(100ms);
    request_pause(real.state);
  });
  const auto start = std::chrono::steady_clock::now();
  auto paused = real.run_cdn({retry(1 * MiB), kind(AttemptKind::Done)});
  pauser.join();
  EXPECT_EQ(paused.error().code, "PAUSED");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // No notice is sent once the stop is requested.
  Harness before;
  // cancel alone is enough to stop the run, and it is read before the first transfer, so the
  // scripted Done is not reached.
  before.state.cancel = true;
  EXPECT_EQ(before.run_cdn({kind(AttemptKind::Done)}).error().code, "PAUSED");
  EXPECT_TRUE(before.calls.empty());
}

// The Store driver: an expired address is refreshed, a changed file is restarted cleanly.
struct StoreHarness : Harness {
  sources::StoreDownload record;
  // Answers in order: the first refresh gets element 0. Too few entries make at() throw;
  // refresh_error, when set, takes precedence.
  std::vector<sources::StoreDownload> refreshes;
  std::optional<CmdError> refresh_error;
  int refreshed = 0;

  StoreHarness() {
    record.package_full_name = "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1";
    record.sha256 = std::string(64, 'a');
    record.arch = "x64";
    record.url = "https://dl.invalid/a?token=1";
    record.display_url = "https://dl.invalid/a";
    record.size = 100 * MiB;
    // Derived from the record, so it has to come after the fields are filled.
    store_key = sources::store_cache_key(record);
  }
  Result<std::uint64_t> run(std::vector<Step> steps) {
    script = std::move(steps);
    test::write_file(companion_paths(package).part, "");
    const StoreRefresh refresh = [this](std::string_view arch) -> Result<sources::StoreDownload> {
      EXPECT_EQ(arch, "x64");
      // Counted before the outcome is chosen, so failed refreshes count too, and the index into
      // refreshes is one less.
      ++refreshed;
      if (refresh_error) return std::unexpected(*refresh_error);
      return refreshes.at(static_cast<std::size_t>(refreshed - 1));
    };
    return download_from_store(record, "x64", refresh, package, ctx);
  }
};

TEST(RetryDrivers, StoreAddressRefreshedForTheSameFile) {
  StoreHarness h;
  auto fresh = h.record;
  fresh.url = "https://dl.invalid/a?token=2";
  // The same name in capitals: the comparison ignores case, so the fresh record still means the
  // same file and the saved bytes are kept.
  fresh.package_full_name = "OSTREL.PAVIK_1.2.3.4_X64__7H3MWTK5R9FE1";
  h.refreshes = {fresh};
  auto result = h.run({{AttemptKind::Expired, 100 * KiB, ""}, kind(AttemptKind::Done)});
  ASSERT_TRUE(result) << result.error().hint;
  // A successful refresh is followed by a wait of 200 ms instead of the usual back-off.
  EXPECT_EQ(h.sleep_ms(), (std::vector<long>{200}));
  EXPECT_EQ(h.segmented_connections(), (std::vector<std::uint32_t>{8, 8}));  // not halved
  EXPECT_EQ(h.calls[1].url, "https://dl.invalid/a?token=2");
  ASSERT_EQ(h.statuses.size(), 1u);
  EXPECT_EQ(h.statuses[0].phase, StatusPhase::retrying);
  EXPECT_EQ(h.statuses[0].saved, 100 * KiB);  // kept: the part file is this record's
  EXPECT_THAT(h.log, Contains("[download] Store temporary URL expired, requesting a fresh SFS URL"));
  EXPECT_THAT(h.log, Contains(HasSubstr("[download] source=Microsoft Store \xC2\xB7 ")));
  EXPECT_THAT(h.log, Contains(HasSubstr("pkg=Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1 size=104857600 url=https://dl.invalid/a")));
}

TEST(RetryDrivers, StorePackageReplacedDuringARefresh) {
  StoreHarness h;
  auto other = h.record;
  // A new version and hash make it another file, so the bytes on disk cannot be continued: the
  // driver announces 0 saved and waits 1500 ms.
  other.package_full_name = "Ostrel.Pavik_1.2.3.5_x64__7h3mwtk5r9fe1";
  other.sha256 = std::string(64, 'b');
  h.refreshes = {other};
  auto result = h.run({{AttemptKind::Changed, 100 * KiB, ""}, kind(AttemptKind::Done)});
  ASSERT_TRUE(result);
  EXPECT_THAT(h.log, Contains("[download] Store range or validator changed, refreshing SFS plan"));
  EXPECT_THAT(h.log, Contains("[download] Store package updated to Ostrel.Pavik_1.2.3.5_x64__7h3mwtk5r9fe1 during "
                              "refresh; restarting cleanly"));
  ASSERT_EQ(h.statuses.size(), 1u);
  EXPECT_EQ(h.statuses[0].phase, StatusPhase::restarting);
  EXPECT_EQ(h.statuses[0].saved, 0u);
  EXPECT_EQ(h.sleep_ms(), (std::vector<long>{1500}));
  // The Done step adds no bytes, so nothing puts the part file back once the driver has removed
  // it.
  EXPECT_FALSE(std::filesystem::exists(companion_paths(h.package).part));  // reset
}

TEST(RetryDrivers, StoreRefreshThatFails) {
  StoreHarness h;
  h.refresh_error = CmdError{"STORE_UNAVAILABLE", "Store unavailable", "sfs down"};
  // A failed refresh costs a retry with the growing delays, not the short wait that follows a
  // successful one.
  auto result = h.run(repeat(4, kind(AttemptKind::Expired)));
  ASSERT_FALSE(result);
  // The fourth attempt is past the limit: no refresh, and its own error ends the download.
  EXPECT_EQ(h.refreshed, 3);
  // The final code is that of the expired attempt; the refresh error shows up in the retry lines
  // of the log.
  EXPECT_EQ(result.error().code, "NETWORK_ERROR");
  EXPECT_EQ(h.sleep_ms(), (std::vector<long>{1500, 3000, 6000}));
  EXPECT_THAT(h.log, Contains(HasSubstr("[download] Store download exhausted 3 retries: Unable to reach the official CDN "
                                        "(Store HTTP 403)")));
  EXPECT_THAT(h.log, Contains(HasSubstr("[download] Store retry 1/8 in 1500ms (saved 0 bytes): [STORE_UNAVAILABLE]")));
}

}  // namespace
}  // namespace qn::download
