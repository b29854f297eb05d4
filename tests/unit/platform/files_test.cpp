#include "platform/files.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "platform/cache_file_io.hpp"
#include "support/temp_dir.hpp"

namespace qn::platform {
namespace {

TEST(DuplicateHandle, TheCopyWritesAndFlushesTheSameFileAndOutlivesTheOriginal) {
  test::TempDir dir;
  auto file = open_cache_file(dir / "f.part", CacheOpen::write_truncate);
  ASSERT_TRUE(file);
  auto copy = duplicate_handle(*file);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->native(), file->native());
  EXPECT_TRUE((::fcntl(copy->native(), F_GETFD) & FD_CLOEXEC) != 0);  // never leaks into a child
  ASSERT_TRUE(file->close());
  ASSERT_TRUE(write_all_at(*copy, "written through the copy", 0));
  EXPECT_TRUE(flush_to_disk(*copy));
  ASSERT_TRUE(copy->close());
  EXPECT_EQ(test::read_file(dir / "f.part"), "written through the copy");
}

TEST(DuplicateHandle, AClosedHandleHasNoCopy) {
  FileHandle closed;
  auto copy = duplicate_handle(closed);
  ASSERT_FALSE(copy);
  EXPECT_EQ(copy.error(), std::errc::bad_file_descriptor);
}

}  // namespace
}  // namespace qn::platform
