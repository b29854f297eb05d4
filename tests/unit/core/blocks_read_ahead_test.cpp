#include "core/blocks_read_ahead.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace qn {
namespace {

// Bytes that differ from block to block, so that a block out of order or twice shows.
std::string numbered_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 65536) & 0xFF);
  return bytes;
}

std::string text_of(std::span<const std::byte> block) {
  return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

TEST(ReadBlocksAhead, HandsOverEveryByteInOrderOrStopsWhenTheCallerDoes) {
  test::TempDir dir;
  // Far more blocks than are read ahead, and a partial one at the end.
  const std::string content = numbered_bytes(3 * 1024 * 1024 + 12345);
  test::write_file(dir / "file", content);
  struct Case {
    std::size_t blocks_taken;  // 0: all of them
  };
  for (const Case& c : {Case{0}, Case{1}, Case{5}, Case{20}}) {
    auto file = platform::open_file(dir / "file", platform::FileOpen::read);
    ASSERT_TRUE(file);
    std::string seen;
    std::size_t calls = 0;
    auto read = read_blocks_ahead(*file, [&](std::span<const std::byte> block) {
      seen += text_of(block);
      return ++calls != c.blocks_taken;
    });
    ASSERT_TRUE(read) << c.blocks_taken << ": " << read.error().message();
    if (c.blocks_taken == 0) {
      EXPECT_EQ(seen, content);
    } else {
      EXPECT_EQ(calls, c.blocks_taken);
      EXPECT_EQ(seen, content.substr(0, seen.size())) << c.blocks_taken;
      EXPECT_LT(seen.size(), content.size());
    }
  }
}

TEST(ReadBlocksAhead, AnEmptyFileHandsOverNothingAndAReadErrorIsReturned) {
  test::TempDir dir;
  test::write_file(dir / "empty", "");
  auto empty = platform::open_file(dir / "empty", platform::FileOpen::read);
  ASSERT_TRUE(empty);
  std::size_t calls = 0;
  EXPECT_TRUE(read_blocks_ahead(*empty, [&](std::span<const std::byte>) { return ++calls > 0; }));
  EXPECT_EQ(calls, 0u);

  // A file opened for writing only fails its first read.
  auto write_only = platform::open_file(dir / "new", platform::FileOpen::create_new);
  ASSERT_TRUE(write_only);
  auto read = read_blocks_ahead(*write_only, [&](std::span<const std::byte>) { return ++calls > 0; });
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), std::error_code(EBADF, std::system_category()));
  EXPECT_EQ(calls, 0u);
}

}  // namespace
}  // namespace qn
