/*
 * Compares two ways of classifying a path: by the entry itself, where a link is a kind of its own,
 * and by what the entry finally leads to. Both tests plant the same sorts of entries and run a
 * table over their names, so the rows for links show where the two answers part.
 */
#include "platform/entry_facts.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace qn::platform {
namespace {

namespace fs = std::filesystem;

TEST(FileKindNoFollow, TellsEachKindAndNeverFollowsALink) {
  test::TempDir dir;
  test::write_file(dir / "file", "x");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "file", dir / "link-to-file");
  fs::create_directory_symlink(dir / "folder", dir / "link-to-folder");
  fs::create_symlink(dir / "gone", dir / "dangling");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  // A path that continues below a regular file is reported as missing, the same as a name that is
  // not there, although the system uses a different error for it.
  const std::pair<std::string, FileKind> cases[] = {
      {"file", FileKind::regular},         {"folder", FileKind::directory},
      {"link-to-file", FileKind::link},    {"link-to-folder", FileKind::link},
      {"dangling", FileKind::link},        {"fifo", FileKind::other},
      {"missing", FileKind::missing},      {"file/below-a-file", FileKind::missing},
  };
  for (const auto& [name, kind] : cases) {
    EXPECT_EQ(file_kind_no_follow(dir / name), kind) << name;
    // A link to a folder must answer false here, so that a caller does not take the link's target
    // for a folder of its own.
    EXPECT_EQ(is_plain_directory(dir / name), kind == FileKind::directory) << name;
  }
}

TEST(FileKindFollowingLinks, JudgesWhatALinkLeadsTo) {
  test::TempDir dir;
  test::write_file(dir / "file", "x");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "file", dir / "link-to-file");
  fs::create_directory_symlink(dir / "folder", dir / "link-to-folder");
  fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
  fs::create_symlink(dir / "gone", dir / "dangling");

  // No row expects FileKind::link: a link takes the kind of its target, and a dangling one counts
  // as missing.
  const std::pair<std::string, FileKind> cases[] = {
      {"file", FileKind::regular},          {"link-to-file", FileKind::regular},
      {"folder", FileKind::directory},      {"link-to-folder", FileKind::directory},
      {"fifo", FileKind::other},            {"link-to-fifo", FileKind::other},
      {"dangling", FileKind::missing},      {"missing", FileKind::missing},
  };
  for (const auto& [name, kind] : cases) {
    EXPECT_EQ(file_kind_following_links(dir / name), kind) << name;
  }
}

}  // namespace
}  // namespace qn::platform
