/*
 * Checks the side files kept next to a package: their names, which kinds of file are accepted, how
 * progress is counted from them and what a reset removes. The file tests each build a fresh
 * Folder, change one file at a time and ask again, so the order of the writes within a test
 * matters. Errors are compared by their English text.
 */
#include "download/companion_files.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/ui_language.hpp"
#include "download/companion_paths.hpp"
#include "download/segments_file.hpp"
#include "support/temp_dir.hpp"

namespace qn::download {
namespace {

// Member order matters: package is built from dir and paths from package, and members are
// initialised in the order they are declared.
struct Folder {
  test::TempDir dir;
  std::filesystem::path package = dir / "Quillon-x64.msix";
  CompanionPaths paths = companion_paths(package);
  Folder() { store_ui_language(true); }
};

TEST(CompanionFiles, Paths) {
  // The extension is replaced, not extended, and nothing has to exist at the path.
  const auto paths = companion_paths("/cache/Quillon-arm64.msix");
  EXPECT_EQ(paths.part, "/cache/Quillon-arm64.part");
  EXPECT_EQ(paths.part_etag, "/cache/Quillon-arm64.part.etag");
  EXPECT_EQ(paths.segments, "/cache/Quillon-arm64.segments.json");
  EXPECT_EQ(paths.etag, "/cache/Quillon-arm64.etag");
  EXPECT_EQ(paths.sha256, "/cache/Quillon-arm64.sha256");
}

TEST(CompanionFiles, OnlyRegularFilesAreCacheFiles) {
  Folder f;
  // A missing file is a success with present set to false, not an error.
  EXPECT_EQ(check_cache_file(f.package)->present, false);
  test::write_file(f.package, "12345");
  EXPECT_EQ(check_cache_file(f.package)->size, 5u);
  std::filesystem::create_directory(f.paths.part_etag);
  // The link leads to a regular file and is still refused, so the check judges the link itself,
  // not what it points to.
  std::filesystem::create_symlink(f.package, f.paths.etag);
  // Opening a pipe for reading normally blocks until a writer appears, so a reader that skipped
  // the type check would hang here.
  ASSERT_EQ(::mkfifo(f.paths.segments.c_str(), 0600), 0);
  for (const auto& path : {f.paths.part_etag, f.paths.etag, f.paths.segments}) {
    auto checked = check_cache_file(path);
    ASSERT_FALSE(checked) << path;
    EXPECT_EQ(checked.error(), (CmdError{"BAD_PATH", "Only regular cache files may be used", ""}));
  }
  // A pipe where a side file should be is neither opened nor waited for.
  EXPECT_EQ(read_sidecar(f.paths.segments), std::nullopt);
  EXPECT_EQ(read_sidecar(f.paths.etag), std::nullopt);
  // The package is a plain file, so the wrong kind of side file is enough for the refusal.
  auto refused = find_complete_package(f.package);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "BAD_PATH");
}

TEST(CompanionFiles, CompletePackage) {
  Folder f;
  EXPECT_EQ(find_complete_package(f.package)->complete, false);
  test::write_file(f.package, "");
  EXPECT_EQ(find_complete_package(f.package)->complete, false);
  test::write_file(f.package, "pkg");
  auto found = find_complete_package(f.package);
  EXPECT_TRUE(found->complete);
  EXPECT_EQ(found->size, 3u);
  // A part file means a transfer is unfinished, even beside a non-empty package.
  test::write_file(f.paths.part, "p");
  EXPECT_FALSE(find_complete_package(f.package)->complete);
}

TEST(CompanionFiles, PartialBytes) {
  Folder f;
  EXPECT_EQ(count_partial_bytes(f.package), 0u);
  test::write_file(f.paths.part, std::string(30, 'x'));
  EXPECT_EQ(count_partial_bytes(f.package), 30u);
  // Each record holds start, cursor and end, and the bytes done are cursor minus start: 10 + 5 + 2
  // = 17 of 30. Without segments the part file's length counted, which here would claim all 30.
  const std::vector<SegmentRecord> records{{0, 10, 10}, {10, 15, 20}, {20, 22, 30}};
  test::write_file(f.paths.segments, format_segments_meta(30, "\"any\"", records));
  EXPECT_EQ(count_partial_bytes(f.package), 17u);
  // A total of 31 disagrees with the 30 bytes on disk, so nothing counts. Unreadable segments also
  // give 0 rather than falling back to the length of the part file.
  test::write_file(f.paths.segments, format_segments_meta(31, "\"any\"", records));
  EXPECT_EQ(count_partial_bytes(f.package), 0u);
  test::write_file(f.paths.segments, "not json");
  EXPECT_EQ(count_partial_bytes(f.package), 0u);
  std::filesystem::remove(f.paths.segments);
  std::filesystem::create_directory(f.paths.segments);
  EXPECT_EQ(count_partial_bytes(f.package), 0u);
}

TEST(CompanionFiles, SidecarsAndValidator) {
  Folder f;
  EXPECT_EQ(read_validator(f.package), std::nullopt);
  test::write_file(f.paths.etag, " \"done\"\n");
  EXPECT_EQ(read_validator(f.package), "\"done\"");  // no package yet: the finished file's validator
  test::write_file(f.package, "pkg");
  EXPECT_EQ(read_validator(f.package), std::nullopt);  // the package is there: `etag` is its own
  test::write_file(f.paths.part_etag, "\"part\"");
  EXPECT_EQ(read_validator(f.package), "\"part\"");
  test::write_file(f.paths.part_etag, " \t\n");
  EXPECT_EQ(read_sidecar(f.paths.part_etag), std::nullopt);
  // These bytes can never occur in UTF-8; such a file reads as missing, just like a blank one.
  test::write_file(f.paths.part_etag, "\xff\xfe");
  EXPECT_EQ(read_sidecar(f.paths.part_etag), std::nullopt);
}

TEST(CompanionFiles, ResetRemovesThePartialFilesOnly) {
  Folder f;
  // The etag and sha256 files belong to the finished package, so they must survive along with it.
  for (const auto& path : {f.package, f.paths.part, f.paths.part_etag, f.paths.segments, f.paths.etag, f.paths.sha256}) {
    test::write_file(path, "x");
  }
  reset_partial_files(f.package);
  reset_partial_files(f.package);  // missing files are no failure
  EXPECT_FALSE(std::filesystem::exists(f.paths.part));
  EXPECT_FALSE(std::filesystem::exists(f.paths.part_etag));
  EXPECT_FALSE(std::filesystem::exists(f.paths.segments));
  EXPECT_TRUE(std::filesystem::exists(f.package));
  EXPECT_TRUE(std::filesystem::exists(f.paths.etag));
  EXPECT_TRUE(std::filesystem::exists(f.paths.sha256));
}

TEST(CompanionFiles, SaveError) {
  store_ui_language(true);
  const auto error = make_save_error(std::make_error_code(std::errc::no_space_on_device));
  EXPECT_EQ(error.code, "IO_ERROR");
  EXPECT_EQ(error.message, "Failed to save download");
  // The hint joins the system's text for the error with its number, 28 for ENOSPC.
  EXPECT_EQ(error.hint, "No space left on device (os error 28)");
}

}  // namespace
}  // namespace qn::download
