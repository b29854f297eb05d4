/*
 * Checks that a rename moves a folder only to a name nobody holds.
 */
#include "platform/file_moves.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace qn::platform {
namespace {

namespace fs = std::filesystem;

TEST(NoReplaceRename, MovesAFolderToAFreeNameOnly) {
  test::TempDir dir;
  fs::create_directory(dir / "staging");
  test::write_file(dir / "staging" / "inside.txt", "x");

  // An empty folder matters here, because a plain POSIX rename would silently replace it.
  fs::create_directory(dir / "folder");
  test::write_file(dir / "file", "kept");
  // A check that follows links would take this name for free, yet the link itself occupies it.
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  for (const char* taken : {"folder", "file", "dangling"}) {
    auto renamed = rename_no_replace(dir / "staging", dir / taken);
    ASSERT_FALSE(renamed) << taken;
    EXPECT_EQ(renamed.error(), std::errc::file_exists) << taken;
  }
  EXPECT_EQ(test::read_file(dir / "file"), "kept");
  EXPECT_TRUE(fs::is_empty(dir / "folder"));

  ASSERT_TRUE(rename_no_replace(dir / "staging", dir / "bundle"));
  EXPECT_EQ(test::read_file(dir / "bundle" / "inside.txt"), "x");
  EXPECT_FALSE(fs::exists(dir / "staging"));
}

}  // namespace
}  // namespace qn::platform
