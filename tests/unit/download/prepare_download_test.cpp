/*
 * Checks what happens before any byte of a package is transferred: prepare_download checks the
 * architecture, claims the busy flag, looks at the package folder and decides whether a cached
 * package can be used. The returned job owns the claim, so busy stays set while the job lives and
 * clears when it is destroyed. Tests that need answers set the faults and start the world's server
 * first; the others leave it stopped.
 */
#include "download/prepare_download.hpp"

#include <sys/stat.h>

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "download/companion_paths.hpp"
#include "download/companion_temp.hpp"
#include "download/start_result.hpp"
#include "download_world.hpp"
#include "net/service_hosts.hpp"

namespace qn::download {
namespace {

using ::testing::HasSubstr;

// Every host but the vendor CDN fails, so the Store never answers.
void only_the_cdn_answers(test::DownloadWorld& world) {
  world.change_faults([](test::ServerFaults& faults) {
    faults.status_for = [](const test::ServedRequest& request, int) -> std::optional<int> {
      if (request.host == net::k_vendor_cdn_host) return std::nullopt;
      return 404;
    };
  });
}

// The server is reachable but refuses each request, so there is neither an ETag nor a version to
// hold a cached package against.
void nobody_answers(test::DownloadWorld& world) {
  world.change_faults([](test::ServerFaults& faults) {
    faults.status_for = [](const test::ServedRequest&, int) -> std::optional<int> { return 503; };
  });
}

TEST(PrepareDownload, AnUnknownArchitectureNeverTouchesBusy) {
  test::DownloadWorld world;
  // The flag is set by hand to catch both mistakes: a refusal that clears another download's claim
  // shows while it is true, and one that leaves a claim behind shows while it is false.
  world.state().busy = true;
  auto refused = prepare_download(world.app(), "x86");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "BAD_ARCH");
  EXPECT_TRUE(world.state().busy);
  world.state().busy = false;
  EXPECT_EQ(prepare_download(world.app(), "mips").error().code, "BAD_ARCH");
  EXPECT_FALSE(world.state().busy);
  // The job is a temporary and is gone at the end of this statement, and its claim with it.
  EXPECT_TRUE(prepare_download(world.app(), "x64"));
}

TEST(PrepareDownload, ASecondPreparationIsBusyAndLeavesTheFlagToTheJob) {
  test::DownloadWorld world;
  auto first = prepare_download(world.app(), "x64");
  ASSERT_TRUE(first);
  auto second = prepare_download(world.app(), "arm64");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), (CmdError{"BUSY", "A download is currently in progress",
                                       "Please wait for the download to finish or pause it first."}));
  EXPECT_TRUE(world.state().busy);
  // Assigning an error destroys the job held in the result, which is what gives the flag back. The
  // refused second attempt must not have done so already.
  first = std::unexpected(CmdError{});
  EXPECT_FALSE(world.state().busy);
}

TEST(PrepareDownload, OfConcurrentPreparationsExactlyOneWins) {
  test::DownloadWorld world;
  // Each thread fills a slot of its own, so the vector needs no lock. The slots also keep the
  // winning job alive until the threads have joined; a job dropped early would free the flag and
  // let a second caller win.
  std::vector<std::optional<Result<DownloadJob>>> results(8);
  std::vector<std::thread> threads;
  for (auto& result : results) threads.emplace_back([&] { result.emplace(prepare_download(world.app(), "x64")); });
  for (auto& thread : threads) thread.join();
  int won = 0;
  for (auto& result : results) won += (*result).has_value() ? 1 : 0;
  EXPECT_EQ(won, 1);
  results.clear();
  EXPECT_FALSE(world.state().busy);
}

TEST(PrepareDownload, ClearsCancelAndPauseAndLogs) {
  test::DownloadWorld world;
  // A pause asked of an earlier download must not stop the next one, so preparing clears both
  // flags.
  request_pause(world.state());
  auto job = prepare_download(world.app(), "x64");
  ASSERT_TRUE(job);
  EXPECT_FALSE(world.state().cancel);
  EXPECT_FALSE(world.state().pause);
  EXPECT_EQ(job->path, world.package());
  EXPECT_EQ(job->url, world.cdn_url());
  EXPECT_EQ(job->arch, "x64");
  EXPECT_FALSE(job->complete);
  const auto log = installer_log_path(world.app());
  ASSERT_TRUE(log);
  EXPECT_THAT(test::read_file(*log), HasSubstr("Quillon-x64.msix source=Ostrel CDN cached=false"));
}

// Each obstacle is removed before the next is set up, so that every refusal has a single cause.
// The flag is checked after each, since one leaked claim would turn the later refusals into BUSY.
TEST(PrepareDownload, FailuresAfterTheClaimReleaseIt) {
  test::DownloadWorld world;
  const CompanionPaths paths = companion_paths(world.package());
  std::filesystem::create_directory(paths.part_etag);
  auto refused = prepare_download(world.app(), "x64");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "BAD_PATH");
  EXPECT_FALSE(world.state().busy);
  std::filesystem::remove(paths.part_etag);

  // Nothing exists at the link's target, so a check that follows links would see no file here. The
  // link itself has to be noticed.
  std::filesystem::create_symlink(world.package_dir() / "elsewhere", paths.segments);
  EXPECT_EQ(prepare_download(world.app(), "x64").error().code, "BAD_PATH");
  EXPECT_FALSE(world.state().busy);
  std::filesystem::remove(paths.segments);

  // A FIFO is neither a folder nor a link, and opening one can block until the other end is
  // opened, so it must be refused by its type rather than tried.
  ASSERT_EQ(::mkfifo(paths.part.c_str(), 0600), 0);
  EXPECT_EQ(prepare_download(world.app(), "x64").error().code, "BAD_PATH");
  EXPECT_FALSE(world.state().busy);
  std::filesystem::remove(paths.part);

  // A package folder below a plain file cannot be made.
  test::write_file(world.package_dir() / "plain", "x");
  world.app().state<AppCtx>()->pkg_dir.set(world.package_dir() / "plain" / "cache");
  auto no_folder = prepare_download(world.app(), "x64");
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().code, "IO_ERROR");
  EXPECT_EQ(no_folder.error().message, "Cannot create download folder");
  EXPECT_THAT(no_folder.error().hint, HasSubstr("(os error "));
  EXPECT_FALSE(world.state().busy);
}

// A download killed while it wrote a companion leaves that write's temporary file beside the
// package; the next download there removes exactly such files, and only once it holds the
// download, when no writer can own them.
TEST(PrepareDownload, RemovesTheCompanionsLeftoverTemporaryFilesOnceItHoldsTheDownload) {
  test::DownloadWorld world;
  const CompanionPaths paths = companion_paths(world.package());
  std::vector<std::filesystem::path> leftovers;
  // These four companions are the ones whose temporary files are swept. Temporary names for the
  // part file and the package itself are among those that must stay.
  for (const auto* companion : {&paths.segments, &paths.part_etag, &paths.etag, &paths.sha256}) {
    auto temp = create_companion_temp(*companion);
    ASSERT_TRUE(temp);
    ASSERT_TRUE(temp->write("half"));
    auto kept = temp->keep();  // as a kill before the rename leaves it
    ASSERT_TRUE(kept);
    leftovers.push_back(*kept);
  }
  // Alike but not this package's companions' temporary files: the settings' and the folder
  // probe's, the licence's, another package's, other lengths and characters, other companions.
  const std::vector<std::string> others{
      ".tmpAb3dE9",                 ".tmpAb3dE9.xml",
      ".tmpAb3dE9.Quillon-arm64.etag", ".tmpAb3dE.Quillon-x64.etag",
      ".tmpAb-dE9.Quillon-x64.etag", ".tmpAb3dE9.Quillon-x64.etag.old",
      "tmpAb3dE9.Quillon-x64.etag",  ".tmpAb3dE9.Quillon-x64.msix",
      ".tmpAb3dE9.Quillon-x64.part", "Quillon-x64.etag"};
  for (const auto& name : others) test::write_file(world.package_dir() / name, "keep");
  // The temporary-file facility makes files only; a link under such a name is someone else's.
  const auto link = world.package_dir() / ".tmpZz9Zz9.Quillon-x64.etag";
  // The target was written just above and is a regular file, so a check that follows the link
  // would take it for a leftover and delete the link.
  std::filesystem::create_symlink(world.package_dir() / "Quillon-x64.etag", link);

  // This plays a running download, which may still be writing its temporary files, so the refused
  // call must leave them alone.
  world.state().busy = true;
  EXPECT_EQ(prepare_download(world.app(), "x64").error().code, "BUSY");
  for (const auto& leftover : leftovers) EXPECT_TRUE(std::filesystem::exists(leftover)) << leftover;
  world.state().busy = false;

  auto job = prepare_download(world.app(), "x64");
  ASSERT_TRUE(job) << job.error().hint;
  for (const auto& leftover : leftovers) EXPECT_FALSE(std::filesystem::exists(leftover)) << leftover;
  for (const auto& name : others) EXPECT_EQ(test::read_file(world.package_dir() / name), "keep") << name;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST(PrepareDownload, ACompletePackageWithoutAnyAnswerIsUsed) {
  test::DownloadWorld world;
  nobody_answers(world);
  world.start();
  // The content is no real archive, which does not matter here: with no answer to compare with,
  // being there is enough. Its 1234 bytes are then reported both as already present and as the
  // total.
  test::write_file(world.package(), std::string(1234, 'p'));
  auto job = prepare_download(world.app(), "x64");
  ASSERT_TRUE(job) << job.error().hint;
  EXPECT_TRUE(job->complete);
  EXPECT_EQ(job->size, 1234u);
  const auto start = make_start_result(*job);
  EXPECT_EQ(start.resumed_from, 1234u);
  EXPECT_EQ(start.total, 1234u);
  EXPECT_TRUE(start.complete);
}

TEST(PrepareDownload, AnUnreadableManifestMakesTheCachedPackageStale) {
  test::DownloadWorld world;
  // The answer names a version, so the cached package's manifest has to be read and compared. The
  // text written below is not an archive, so no version comes out of it and the package is not
  // used.
  world.set_file("body", "\"e1\"", "1.2.3.4");
  only_the_cdn_answers(world);
  world.start();
  test::write_file(world.package(), "not an msix archive");
  auto job = prepare_download(world.app(), "x64");
  ASSERT_TRUE(job) << job.error().hint;
  EXPECT_FALSE(job->complete);
  EXPECT_FALSE(make_start_result(*job).complete);
}

TEST(PrepareDownload, WithoutVersionMetadataAMissingEtagKeepsThePackage) {
  test::DownloadWorld world;
  // Without a version in the answer the manifest does not decide, so even a file that is no
  // archive is kept as long as no etag companion speaks against it.
  world.set_file("body", "\"e1\"", std::nullopt);
  only_the_cdn_answers(world);
  world.start();
  test::write_file(world.package(), "cached");
  auto job = prepare_download(world.app(), "x64");
  ASSERT_TRUE(job) << job.error().hint;
  EXPECT_TRUE(job->complete);
  // Drops the first job and with it the claim; otherwise the second call would end in BUSY before
  // it looked at the companion.
  job = std::unexpected(CmdError{});

  // With an `etag` companion of another file it is stale.
  test::write_file(companion_paths(world.package()).etag, "\"e0\"");
  // The companion says "e0" while the server answers "e1", so the cached file is not the one now
  // served.
  auto stale = prepare_download(world.app(), "x64");
  ASSERT_TRUE(stale);
  EXPECT_FALSE(stale->complete);
}

}  // namespace
}  // namespace qn::download
