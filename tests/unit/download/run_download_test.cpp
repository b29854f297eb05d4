/*
 * Runs prepared jobs through run_download and checks which source is tried, when the Store takes
 * over, how the speed cap is applied and that the job is released at the end. ScriptedRun replaces
 * the source probe, the Store lookup, the sleep and the ranged transfer. A test sets the probe's
 * answer and the transfer function, then calls go(), which prepares the job, runs it and checks
 * the busy flag; the attempts list then tells which sources were used and in what order.
 */
#include "download/run_download.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/settings_store.hpp"
#include "download/companion_paths.hpp"
#include "download/prepare_download.hpp"
#include "download_world.hpp"

namespace qn::download {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(RunDownload, SpeedCapFromTheSettings) {
  // Whole MiB become bytes: 5 gives 5242880. Values above 1024 are brought down to 1024, which has
  // to happen before the multiplication, as that would wrap for the largest 64-bit value. A
  // missing, negative, fractional or non-numeric value gives 0; 3.0 is held as a floating-point
  // number and so gives 0 as well.
  const std::vector<std::pair<nlohmann::json, std::uint64_t>> cases = {
      {nlohmann::json::object(), 0},
      {{{"limit_mib", 0}}, 0},
      {{{"limit_mib", 5}}, 5 * 1048576},
      {{{"limit_mib", 1024}}, 1024ull * 1048576},
      {{{"limit_mib", 5000}}, 1024ull * 1048576},
      {{{"limit_mib", 18446744073709551615ull}}, 1024ull * 1048576},
      {{{"limit_mib", -1}}, 0},
      {{{"limit_mib", 2.5}}, 0},
      {{{"limit_mib", 3.0}}, 0},
      {{{"limit_mib", "10"}}, 0},
      {{{"limit_mib", nullptr}}, 0},
      {nlohmann::json::array({1}), 0},
  };
  for (const auto& [settings, cap] : cases) EXPECT_EQ(speed_cap_from_settings(settings), cap) << settings.dump();
}

sources::CdnHeadInfo cdn_answer(std::string version) {
  sources::CdnHeadInfo info;
  info.status = 200;
  info.version = std::move(version);
  info.etag = "\"e\"";
  info.content_length = 100;
  return info;
}

sources::StorePackagePick store_pick(std::string version) {
  sources::StorePackagePick pick;
  // Built before version is moved from on the next line.
  pick.package_full_name = "Ostrel.Pavik_" + version + "_x64__7h3mwtk5r9fe1";
  pick.version_text = std::move(version);
  pick.content_id = "c";
  pick.sha256 = std::string(64, 'a');
  pick.arch = "x64";
  return pick;
}

// A prepared job whose sources and transfers are scripted.
struct ScriptedRun {
  test::DownloadWorld world;
  DownloadCtx ctx = world.make_ctx();
  std::vector<std::string> attempts;  // "ostrel" or "store", in order
  // Has to be set before go(): calling an empty std::function throws.
  std::function<AttemptOutcome(const TransferSource&)> transfer;
  // Written by Store attempts, and false until one runs.
  bool part_seen_by_store = false;

  ScriptedRun() {
    ctx.seams.sleep = [](DownloadState&, std::chrono::milliseconds) -> Result<void> { return {}; };
    ctx.seams.segmented = [this](net::HttpClient&, const TransferSource& source, const std::filesystem::path& package,
                                 RetryTracker&, std::uint32_t) {
      attempts.emplace_back(source.source_text());
      // The job has to hold the busy flag while a transfer runs.
      EXPECT_TRUE(world.state().busy);
      if (source.is_store()) part_seen_by_store = std::filesystem::exists(companion_paths(package).part);
      return transfer(source);
    };
    ctx.seams.resolve_store_download = [](std::string_view arch, std::optional<sources::StorePackagePick> pick)
        -> Result<sources::StoreDownload> {
      sources::StoreDownload record;
      // The name of a pick is carried over; a lookup without one can be told by the name
      // refreshed.
      record.package_full_name = pick ? pick->package_full_name : "refreshed";
      record.arch = std::string(arch);
      record.url = "https://dl.invalid/file";
      record.display_url = record.url;
      record.size = 100;
      return record;
    };
  }
  void sources_answer(std::expected<sources::CdnHeadInfo, std::string> cdn,
                      std::expected<sources::StorePackagePick, std::string> store) {
    // Captured by value, because the probe runs later, after the arguments are gone. The two
    // halves are independent: one may hold an answer and the other an error text.
    ctx.seams.resolve_sources = [cdn, store](std::string_view) -> Result<sources::SourceProbe> {
      return sources::SourceProbe{.cdn = cdn, .store = store};
    };
  }
  Result<std::uint64_t> go() {
    auto job = prepare_download(world.app(), "x64");
    // EXPECT rather than ASSERT, as ASSERT needs a function that returns void.
    EXPECT_TRUE(job);
    auto result = run_download(std::move(*job), ctx);
    EXPECT_FALSE(world.state().busy);  // released before the caller's final event
    return result;
  }
};

// The CDN fails for good while the Store delivers, so a successful run proves that the Store was
// used.
AttemptOutcome cdn_fails(const TransferSource& source) {
  if (source.is_store()) return AttemptOutcome::done(100);
  return AttemptOutcome::fatal(cdn_network_error("HTTP 404"));
}

TEST(RunDownload, TheStoreTakesOverFromAFailingCdnOnAnEqualVersion) {
  struct Case {
    const char* name;
    std::string store_version;
    std::vector<std::string> attempts;
    bool succeeds;
  };
  // The CDN offers 1.2.3.4. On an equal version the Store serves as a second try, a lower version
  // is not accepted in place of the failed CDN, and a higher one is preferred at once, without a
  // CDN transfer.
  const std::vector<Case> cases = {
      {"equal version", "1.2.3.4", {"ostrel", "store"}, true},
      {"lower Store version", "1.2.3.3", {"ostrel"}, false},
      {"higher Store version: the Store from the start", "1.2.3.5", {"store"}, true},
  };
  for (const auto& c : cases) {
    ScriptedRun run;
    run.sources_answer(cdn_answer("1.2.3.4"), store_pick(c.store_version));
    run.transfer = [&](const TransferSource& source) {
      // Leaves bytes behind, so the check after the run shows that they are gone by the time the
      // Store attempt starts: a transfer from one source must not continue the bytes of the other.
      if (!source.is_store()) test::write_file(companion_paths(run.world.package()).part, "cdn bytes");
      return cdn_fails(source);
    };
    auto result = run.go();
    EXPECT_EQ(result.has_value(), c.succeeds) << c.name;
    EXPECT_EQ(run.attempts, c.attempts) << c.name;
    EXPECT_FALSE(run.part_seen_by_store) << c.name;
  }
  ScriptedRun equal;
  equal.sources_answer(cdn_answer("1.2.3.4"), store_pick("1.2.3.4"));
  equal.transfer = cdn_fails;
  ASSERT_TRUE(equal.go());
  EXPECT_THAT(equal.world.log_lines(), Contains(HasSubstr("[download] source=Ostrel CDN \xC2\xB7 ")));
  EXPECT_THAT(equal.world.log_lines(),
              Contains(HasSubstr("[download] Ostrel CDN failed on equal version v1.2.3.4 ([NETWORK_ERROR] Network connection "
                                 "failed), falling back to Microsoft Store \xC2\xB7 ")));
}

TEST(RunDownload, APauseDuringTheCdnAttemptNeverFallsBack) {
  ScriptedRun run;
  run.sources_answer(cdn_answer("1.2.3.4"), store_pick("1.2.3.4"));
  run.transfer = [&](const TransferSource&) {
    // Requested first, because the stop error is made from the state. The attempt ends as Fatal on
    // equal versions, which without the pause would bring in the Store.
    request_pause(run.world.state());
    return AttemptOutcome::fatal(make_stop_error(run.world.state()));
  };
  auto result = run.go();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "PAUSED");
  EXPECT_EQ(run.attempts, (std::vector<std::string>{"ostrel"}));
}

TEST(RunDownload, WithoutAnAnswerTheCdnIsTried) {
  // Variant 0 fails the probe as a whole; variant 1 gives an answer in which both halves are
  // errors. Both lead to one CDN attempt, without the log line that names the source.
  for (int variant = 0; variant < 2; ++variant) {
    ScriptedRun run;
    if (variant == 0) {
      run.ctx.seams.resolve_sources = [](std::string_view) -> Result<sources::SourceProbe> {
        return std::unexpected(CmdError{"NO_PACKAGE", "no", ""});
      };
    } else {
      run.sources_answer(std::unexpected(std::string("HTTP 503")), std::unexpected(std::string("timed out")));
    }
    run.transfer = [](const TransferSource&) { return AttemptOutcome::done(100); };
    auto result = run.go();
    ASSERT_TRUE(result) << variant;
    EXPECT_EQ(*result, 100u);
    EXPECT_EQ(run.attempts, (std::vector<std::string>{"ostrel"}));
    EXPECT_THAT(run.world.log_lines(), Not(Contains(HasSubstr("source=Ostrel CDN"))));
  }
}

TEST(RunDownload, AppliesTheSpeedCapAndResetsTheLimiter) {
  ScriptedRun run;
  ASSERT_TRUE(update_settings(run.world.app(), [](nlohmann::json& settings) { settings["limit_mib"] = 3; }));
  // A time one hour ahead plays the part of a value left by an earlier job. The checks sit inside
  // the transfer, so both the cap and the reset must be in place before the first byte.
  run.world.state().limiter = std::chrono::steady_clock::now() + std::chrono::hours(1);
  run.sources_answer(std::unexpected(std::string("down")), std::unexpected(std::string("down")));
  run.transfer = [&](const TransferSource&) {
    EXPECT_EQ(run.world.state().limit.load(), 3u * 1048576);
    EXPECT_FALSE(run.world.state().limiter.has_value());
    return AttemptOutcome::done(1);
  };
  ASSERT_TRUE(run.go());
}

TEST(RunDownload, EveryEndReleasesTheJob) {
  {
    ScriptedRun run;
    run.sources_answer(std::unexpected(std::string("down")), std::unexpected(std::string("down")));
    // An exception from the transfer must not escape: it becomes an INTERNAL error whose hint is
    // the exception's text, and go() checks that the busy flag is cleared.
    run.transfer = [](const TransferSource&) -> AttemptOutcome { throw std::runtime_error("boom"); };
    auto result = run.go();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "INTERNAL");
    EXPECT_EQ(result.error().message, "Background task exited unexpectedly");
    EXPECT_EQ(result.error().hint, "boom");
  }
  {
    // A complete job is not downloaded again.
    ScriptedRun run;
    test::write_file(run.world.package(), "cached");
    run.world.change_faults([](test::ServerFaults& faults) {
      // With 503 for every request the server gives no usable answer, so the job is complete on
      // the strength of the file on disk.
      faults.status_for = [](const test::ServedRequest&, int) -> std::optional<int> { return 503; };
    });
    run.world.start();
    run.transfer = [](const TransferSource&) { return AttemptOutcome::done(0); };
    // Prepared here instead of in go(), because complete is checked between the two steps.
    auto job = prepare_download(run.world.app(), "x64");
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->complete);
    auto result = run_download(std::move(*job));
    ASSERT_TRUE(result);
    // The length of the text cached, not the 0 that the scripted transfer would report.
    EXPECT_EQ(*result, 6u);
    EXPECT_FALSE(run.world.state().busy);
    EXPECT_TRUE(run.attempts.empty());
  }
}

}  // namespace
}  // namespace qn::download
