/*
 * Exercises the summary given out when a download begins: a job is prepared in a simulated world,
 * make_start_result reduces it to plain fields, and download_start_json renders them. World setup
 * has to come before prepare_download, because the job takes its destination and resume offset
 * from what is in place by then.
 */
#include "download/start_result.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/run_paths.hpp"
#include "download/companion_paths.hpp"
#include "download/prepare_download.hpp"
#include "download_world.hpp"

namespace qn::download {
namespace {

TEST(StartResult, APartialDownloadInDeclaredOrder) {
  test::DownloadWorld world;
  test::write_file(companion_paths(world.package()).part, std::string(77, 'x'));
  auto job = prepare_download(world.app(), "x64");
  ASSERT_TRUE(job);
  const auto start = make_start_result(*job);
  EXPECT_EQ(start.resumed_from, 77u);
  EXPECT_EQ(start.total, 0u);
  // ordered_json keeps insertion order and the comparison is on dumped text, so a reordered key
  // fails here; plain json would sort the keys and hide it.
  const nlohmann::ordered_json expected = {{"url", world.cdn_url()},
                                           {"dest", world.package().string()},
                                           {"source", "ostrel"},
                                           {"source_label", "Ostrel CDN"},
                                           {"resumed_from", 77},
                                           {"total", 0},
                                           {"complete", false}};
  EXPECT_EQ(download_start_json(start).dump(), expected.dump());
}

TEST(StartResult, APathThatIsNotUnicodeIsShownWithReplacements) {
  test::DownloadWorld world;
  // The byte 0xff never occurs in valid UTF-8, so this folder name has no exact text form, yet
  // preparing the download must still succeed.
  world.app().state<AppCtx>()->pkg_dir.set(world.package_dir() / "caf\xff");
  auto job = prepare_download(world.app(), "x64");
  ASSERT_TRUE(job) << job.error().hint;
  const auto start = make_start_result(*job);
  // The one bad byte becomes one U+FFFD, which is three bytes in UTF-8.
  EXPECT_EQ(start.dest, (world.package_dir() / "caf\xef\xbf\xbd" / "Quillon-x64.msix").string());
  // The replacement character goes out as its own UTF-8 bytes, not as an escape.
  EXPECT_EQ(download_start_json(start).dump(),
            fmt::format(R"({{"url":"{}","dest":"{}/caf)" "\xef\xbf\xbd" R"(/Quillon-x64.msix","source":"ostrel",)"
                        R"("source_label":"Ostrel CDN","resumed_from":0,"total":0,"complete":false}})",
                        world.cdn_url(), world.package_dir().string()));
}

}  // namespace
}  // namespace qn::download
