/*
 * Checks how files are opened, duplicated, appended to and read whole. Opening is tested by
 * crossing modes with the kinds of entry that can sit at a name, and judged by the error as well
 * as by what is left on disk. The later tests build on such handles: a copy outlives its original,
 * appends go to the current end, and the whole-file helpers keep the same refusals.
 */
#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

#include <gtest/gtest.h>

#include "platform/os_error.hpp"
#include "support/temp_dir.hpp"

namespace qn::platform {
namespace {

namespace fs = std::filesystem;

// Every kind of entry a planted name can be, beside one regular file.
void plant_entries(const fs::path& dir) {
  test::write_file(dir / "file", "content");
  fs::create_directory(dir / "folder");
  // ASSERT_ macros return from the enclosing function without a value, so this helper has to
  // return void.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "file", dir / "link");
  // The target is never created here. If it exists later, an open went through the link.
  fs::create_symlink(dir / "elsewhere", dir / "dangling");
}

// One row: the entry is opened with the mode and link rule, and an empty error means the open
// succeeds. The last flag tells apart two refusals with the same code. Reading a folder gives
// is_a_directory with the flag set, while appending to it gives the same code with the flag clear.
struct OpenCase {
  FileOpen mode;
  FinalLink link;
  const char* entry;
  std::optional<std::errc> error;
  bool refused_as_not_regular = false;
};

TEST(OpenFile, KeepsOnlyRegularFilesNeverWaitsAndFollowsALinkOnlyWhenAsked) {
  using enum FileOpen;
  constexpr auto refuse = FinalLink::refuse;
  constexpr auto follow = FinalLink::follow;
  // A plain read open of a fifo waits for a writer, so those rows would hang if the open could
  // block. For create_new a taken name is file_exists whatever holds it, even a dangling link.
  const OpenCase cases[] = {
      {read, refuse, "file", std::nullopt},
      {read, refuse, "folder", std::errc::is_a_directory, true},
      {read, refuse, "fifo", std::errc::invalid_argument, true},
      {read, refuse, "link", std::errc::too_many_symbolic_link_levels},
      {read, refuse, "missing", std::errc::no_such_file_or_directory},
      {read, follow, "link", std::nullopt},
      {read, follow, "dangling", std::errc::no_such_file_or_directory},
      {append, refuse, "file", std::nullopt},
      {append, refuse, "folder", std::errc::is_a_directory},
      {append, refuse, "fifo", std::errc::no_such_device_or_address},  // no reader, and no wait for one
      {append, refuse, "dangling", std::errc::too_many_symbolic_link_levels},
      {append, refuse, "missing", std::nullopt},
      {write_existing, refuse, "file", std::nullopt},
      {write_existing, refuse, "missing", std::errc::no_such_file_or_directory},
      {write_truncate, refuse, "link", std::errc::too_many_symbolic_link_levels},
      {write_truncate, refuse, "missing", std::nullopt},
      {read_write_create, refuse, "fifo", std::errc::invalid_argument, true},
      {read_write_create, refuse, "folder", std::errc::is_a_directory},
      {lock, refuse, "fifo", std::errc::invalid_argument, true},
      {lock, refuse, "dangling", std::errc::too_many_symbolic_link_levels},
      {create_new, refuse, "file", std::errc::file_exists},
      {create_new, refuse, "dangling", std::errc::file_exists},
      {create_new, refuse, "fifo", std::errc::file_exists},
      {create_new, refuse, "missing", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each row gets a new folder, because a successful open may create the entry called missing
    // and would spoil later rows.
    test::TempDir dir;
    plant_entries(dir.path());
    auto opened = open_file(dir / c.entry, c.mode, c.link);
    const auto label = testing::Message() << static_cast<int>(c.mode) << " " << c.entry;
    // Has to stop the test on a mismatch: the branches below read either the error or the handle,
    // and only one of them exists.
    ASSERT_EQ(opened.has_value(), !c.error.has_value()) << label;
    if (c.error) {
      EXPECT_EQ(opened.error(), *c.error) << label << ": " << opened.error().message();
      EXPECT_EQ(is_not_regular_file(opened.error()), c.refused_as_not_regular) << label;
    } else {
      EXPECT_TRUE((::fcntl(opened->native(), F_GETFD) & FD_CLOEXEC) != 0) << label << ": never leaks into a child";
    }
    // This holds for successful rows too, as none of them writes and none pairs write_truncate
    // with this file.
    EXPECT_EQ(test::read_file(dir / "file"), "content") << label << ": nothing cut through a refused name";
    EXPECT_FALSE(fs::exists(dir / "elsewhere")) << label << ": nothing created through a dangling link";
  }
}

TEST(OpenFile, TruncatesARegularFileAndCreatesNewFilesForTheOwnerOnly) {
  test::TempDir dir;
  test::write_file(dir / "part", "old bytes");
  ASSERT_TRUE(open_file(dir / "part", FileOpen::write_truncate));
  EXPECT_EQ(test::read_file(dir / "part"), "");
  ASSERT_TRUE(open_file(dir / "new", FileOpen::create_new));
  struct stat facts {};
  ASSERT_EQ(::stat((dir / "new").c_str(), &facts), 0);
  // The umask can only take bits away, so a file created with 0666 would typically show 0644 here.
  EXPECT_EQ(facts.st_mode & 0777, 0600u);
}

TEST(OpenFile, ItsRefusalsAreWordedAsBefore) {
  test::TempDir dir;
  plant_entries(dir.path());
  // The fifo and the folder share one wording when refused for their type, although their error
  // codes differ.
  EXPECT_EQ(open_error_text(open_file(dir / "fifo", FileOpen::read).error()), "Not a regular file");
  EXPECT_EQ(open_error_text(open_file(dir / "folder", FileOpen::read).error()), "Not a regular file");
  EXPECT_EQ(open_error_text(open_file(dir / "folder", FileOpen::append).error()), "Is a directory (os error 21)");
  EXPECT_EQ(open_error_text(open_file(dir / "link", FileOpen::append).error()),
            "Too many levels of symbolic links (os error 40)");
  // The same error still carries the system's code, so the general wording function prints the
  // plain system message.
  EXPECT_EQ(os_error_text(open_file(dir / "folder", FileOpen::read).error()), "Is a directory (os error 21)");
}

TEST(DuplicateHandle, TheCopyWritesAndFlushesTheSameFileAndOutlivesTheOriginal) {
  test::TempDir dir;
  auto file = open_file(dir / "f.part", FileOpen::write_truncate);
  ASSERT_TRUE(file);
  auto copy = file->duplicate();
  ASSERT_TRUE(copy);
  // A second descriptor for the same open file, which is why closing the first one below does not
  // end access through the copy.
  EXPECT_NE(copy->native(), file->native());
  EXPECT_TRUE((::fcntl(copy->native(), F_GETFD) & FD_CLOEXEC) != 0);  // never leaks into a child
  ASSERT_TRUE(file->close());
  ASSERT_TRUE(copy->write_all_at("written through the copy", 0));
  EXPECT_TRUE(copy->flush_to_disk());
  ASSERT_TRUE(copy->close());
  EXPECT_EQ(test::read_file(dir / "f.part"), "written through the copy");
}

TEST(DuplicateHandle, AClosedHandleHasNoCopy) {
  // A default-constructed File holds no handle, which must give an error and not a copy that fails
  // later.
  File closed;
  auto copy = closed.duplicate();
  ASSERT_FALSE(copy);
  EXPECT_EQ(copy.error(), std::errc::bad_file_descriptor);
}

TEST(OpenFileForAppending, AppendsAtTheEndEvenAfterAnotherWriter) {
  test::TempDir dir;
  const auto path = dir / "runs.log";
  auto file = open_file(path, FileOpen::append);
  ASSERT_TRUE(file) << file.error().message();
  // The handle was opened on an empty file. Only a write placed at the end at the time of writing
  // keeps these 13 bytes.
  test::write_file(path, "someone else\n");  // replaces the content behind our back
  ASSERT_TRUE(file->append("ours\n"));
  EXPECT_EQ(test::read_file(path), "someone else\nours\n");
  ASSERT_TRUE(file->close());
  // Closing again succeeds and does nothing, but an append after it fails.
  ASSERT_TRUE(file->close());
  EXPECT_FALSE(file->append("late\n"));
}

TEST(OpenFileForAppending, RefusesADanglingLinkWithoutCreatingItsTarget) {
  test::TempDir dir;
  std::filesystem::create_symlink(dir / "elsewhere.log", dir / "runs.log");
  EXPECT_FALSE(open_file(dir / "runs.log", FileOpen::append));
  // The helper that opens the file itself must refuse the link as well.
  EXPECT_FALSE(append_record(dir / "runs.log", "line\n"));
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.log"));
}

TEST(WholeFiles, AreReadUpToTheCapAndAppendedOrCreatedWhole) {
  test::TempDir dir;
  ASSERT_TRUE(append_record(dir / "a.log", "one\n"));
  ASSERT_TRUE(append_record(dir / "a.log", "two\n"));
  // Two records of 4 bytes make exactly 8, so the cap is inclusive. With a cap of 7 the read fails
  // instead of returning a shortened text.
  EXPECT_EQ(read_whole_file(dir / "a.log", 8).value(), "one\ntwo\n");
  EXPECT_EQ(read_whole_file(dir / "a.log", 7).error(), std::errc::file_too_large);
  ASSERT_TRUE(write_new_file(dir / "b.txt", "new"));
  // An existing file is refused and its first content stays, as the next line confirms.
  EXPECT_EQ(write_new_file(dir / "b.txt", "again").error(), std::errc::file_exists);
  EXPECT_EQ(test::read_file(dir / "b.txt"), "new");
}

}  // namespace
}  // namespace qn::platform
