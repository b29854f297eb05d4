#include "core/file_digest.hpp"

#include <gtest/gtest.h>

#include "core/ui_language.hpp"
#include "support/temp_dir.hpp"

namespace qn {
namespace {

TEST(HashFileSha256, DigestsWholeFilesAcrossBlockBoundaries) {
  store_ui_language(true);
  test::TempDir dir;
  test::write_file(dir / "empty", "");
  test::write_file(dir / "abc", "abc");
  // A million bytes: fifteen full 64 KiB blocks and a partial one.
  test::write_file(dir / "million", std::string(1000000, 'a'));
  const std::pair<std::string, std::string> cases[] = {
      {"empty", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"million", "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [name, digest] : cases) {
    auto result = hash_file_sha256(dir / name);
    ASSERT_TRUE(result) << name << ": " << result.error().hint;
    EXPECT_EQ(*result, digest) << name;
  }
}

TEST(HashFileSha256, FailuresBecomeFileErrorsWithTheSystemText) {
  store_ui_language(true);
  test::TempDir dir;
  const std::pair<std::string, std::string> cases[] = {
      {"missing", "No such file or directory (os error 2)"},
      {"", "Is a directory (os error 21)"},
  };
  for (const auto& [name, hint] : cases) {
    auto result = hash_file_sha256(name.empty() ? dir.path() : dir / name);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error(), (CmdError{"IO_ERROR", "File operation failed", hint}));
  }
}

TEST(HashFileSha256, FileErrorSpeaksChineseToo) {
  store_ui_language(false);
  test::TempDir dir;
  auto result = hash_file_sha256(dir / "missing");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "文件操作失败");
}

}  // namespace
}  // namespace qn
