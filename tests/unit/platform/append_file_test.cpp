/*
 * Checks that an append handle writes at the current end of its file, can be closed twice, and is
 * not opened through a dangling link.
 */
#include "platform/append_file.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace qn::platform {
namespace {

TEST(AppendFile, AppendsAtTheEndEvenAfterAnotherWriter) {
  test::TempDir dir;
  const auto path = dir / "runs.log";
  auto file = AppendFile::open(path);
  ASSERT_TRUE(file) << file.error();
  // The file was empty when opened, so a handle that kept its own offset would write at 0 and
  // overwrite this line.
  test::write_file(path, "someone else\n");  // replaces the content behind our back
  ASSERT_TRUE(file->append("ours\n"));
  EXPECT_EQ(test::read_file(path), "someone else\nours\n");
  file->close();
  file->close();
  EXPECT_FALSE(file->append("late\n"));
}

TEST(AppendFile, RefusesADanglingLinkWithoutCreatingItsTarget) {
  test::TempDir dir;
  std::filesystem::create_symlink(dir / "elsewhere.log", dir / "runs.log");
  EXPECT_FALSE(AppendFile::open(dir / "runs.log"));
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.log"));
}

}  // namespace
}  // namespace qn::platform
