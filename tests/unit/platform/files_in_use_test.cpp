// The product's own deletions and replacements on a simulated machine meet the images of its
// listed processes as Windows' file system meets a running program's image.
#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/file_moves.hpp"
#include "platform/os_error.hpp"
#include "platform/temporary_file.hpp"
#include "sim_files_in_use.hpp"
#include "state/processes.hpp"
#include "support/sim_machine.hpp"

namespace qn::platform {
namespace {

namespace fs = std::filesystem;

// The Windows spelling of the path that image() returns on the host. Both name one file, and the
// tests rely on that match.
constexpr const char* k_image = "C:\\Users\\user\\AppData\\Local\\Quillon\\Quillon.exe";

// Gives each test a simulated machine with an image file on it. No program is run: an image counts
// as in use once start() has listed a process with its path, and end() takes that process off the
// list again.
class FilesInUse : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.enter();
    fs::create_directories(folder());
    test::write_file(image(), "running program");
  }

  fs::path folder() const { return m_.local_app_data() / "Quillon"; }
  fs::path image() const { return folder() / "Quillon.exe"; }

  // Takes the path as text, so a test can list the image in a spelling that differs from the
  // file's own.
  void start(const std::string& image_text, std::uint32_t pid = 6000) const {
    winsim::SimProcess process;
    process.pid = pid;
    process.image = image_text;
    ASSERT_TRUE(winsim::add_process(m_.root(), process));
  }
  void end(std::uint32_t pid = 6000) const {
    ASSERT_TRUE(winsim::end_processes(m_.root(), [&](const winsim::SimProcess& p) { return p.pid == pid; }));
  }

  // Checks the refusal three ways: the exact code of the simulation, the portable condition that
  // callers compare with, and the Windows wording shown to a user.
  static void expect_refused(const std::error_code& error) {
    EXPECT_EQ(error, sim::image_in_use_error());
    EXPECT_EQ(error, std::errc::permission_denied);
    EXPECT_EQ(os_error_text(error), "Access is denied. (os error 5)");
  }

  test::SimMachine m_;
};

TEST_F(FilesInUse, AListedImageIsMatchedAsWindowsComparesPaths) {
  struct Case {
    std::string listed;
    bool in_use;
  };
  // Slash direction, letter case, doubled separators, dot components and trailing dots or spaces
  // do not matter. A longer name, the parent folder, another drive or a lacking extension is a
  // different file.
  const Case cases[] = {
      {k_image, true},
      {"c:/users/USER/appdata/local/quillon/QUILLON.EXE", true},
      {"C:\\Users\\user\\\\AppData\\Local\\.\\Other\\..\\Quillon\\Quillon.exe", true},
      {"C:\\Users\\user\\AppData\\Local\\Quillon\\Quillon.exe. ", true},
      {"C:\\Users\\user\\AppData\\Local\\Quillon\\Quillon.exe.bak", false},
      {"C:\\Users\\user\\AppData\\Local\\Quillon", false},
      {"D:\\Users\\user\\AppData\\Local\\Quillon\\Quillon.exe", false},
      {"C:\\Users\\user\\AppData\\Local\\Quillon\\Quillon", false},
  };
  std::uint32_t pid = 6000;
  for (const auto& c : cases) {
    // Raised before use, so the rows run as 6001, 6002 and so on, and end(pid) below removes just
    // the process of its row.
    start(c.listed, ++pid);
    auto removed = remove_file(image());
    EXPECT_EQ(removed.has_value(), !c.in_use) << c.listed;
    if (!removed) expect_refused(removed.error());
    EXPECT_EQ(fs::exists(image()), c.in_use) << c.listed;
    end(pid);
    // A row that is not in use has really deleted the file, and the next row needs it back.
    if (!fs::exists(image())) test::write_file(image(), "running program");
  }
}

TEST(WindowsPathKey, CaseIsFoldedBySimpleUnicodeMappingAndDotsAreResolved) {
  // The two digraphs are the lower-case and title-case forms of one letter, and both fold to the
  // same upper-case character.
  EXPECT_EQ(sim::windows_path_key("c:\\ärger\\ǆ.exe"), sim::windows_path_key("C:/ÄRGER/ǅ.EXE"));
  // Full case mapping would turn ß into SS and make these equal; the simple mapping leaves it as
  // one character.
  EXPECT_NE(sim::windows_path_key("C:\\straße"), sim::windows_path_key("C:\\STRASSE"))
      << "the file system maps one character to one";
  // The first .. stays at the root, a is entered and left, the next .. stays at the root again,
  // and b remains.
  EXPECT_EQ(sim::windows_path_key("C:\\..\\a\\..\\..\\b"), "C:\\B") << "nothing climbs above the root";
}

TEST_F(FilesInUse, TheImageCannotBeDeletedOrReplacedButMayBeMovedAway) {
  start(k_image);
  test::write_file(folder() / "new.exe", "successor");

  auto replaced = replace_file(folder() / "new.exe", image());
  ASSERT_FALSE(replaced);
  expect_refused(replaced.error());
  // Writing new content is refused like a replacement by another file, since both would destroy
  // the image under its name.
  auto rewritten = replace_file_content(image(), "other bytes");
  ASSERT_FALSE(rewritten);
  expect_refused(rewritten.error());
  EXPECT_EQ(test::read_file(image()), "running program");
  EXPECT_EQ(test::read_file(folder() / "new.exe"), "successor");
  // The two entries are the image and new.exe.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 2)
      << "the refused replacement leaves no temporary file";

  // Windows lets a running image be renamed; its process keeps running from the new name.
  ASSERT_TRUE(replace_file(image(), folder() / "Quillon.old.exe"));
  ASSERT_TRUE(rename_no_replace(folder() / "Quillon.old.exe", folder() / "Quillon.older.exe"));
  // The same call was refused at the start of the test, with the process still listed; only the
  // move has changed.
  ASSERT_TRUE(replace_file(folder() / "new.exe", image())) << "nothing runs from that name any more";
}

TEST_F(FilesInUse, ATreeIsDeletedAroundTheImageAndWhollyOnceItsProcessEnds) {
  start(k_image);
  fs::create_directories(folder() / "cache" / "deep");
  test::write_file(folder() / "cache" / "deep" / "a.bin", "a");
  test::write_file(folder() / "settings.json", "{}");
  fs::create_directories(m_.local_app_data() / "outside");
  fs::create_directory_symlink(m_.local_app_data() / "outside", folder() / "link");

  // An error does not mean nothing happened: the walk goes on past the image and removes what it
  // can, then reports the refusal.
  auto removed = remove_tree(folder());
  ASSERT_FALSE(removed);
  expect_refused(removed.error());
  EXPECT_EQ(test::read_file(image()), "running program");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1) << "only the image stays";
  EXPECT_TRUE(fs::exists(m_.local_app_data() / "outside")) << "a link inside is removed, not followed";

  end();
  // The same call now succeeds and takes the folder itself, which the image had kept in place.
  ASSERT_TRUE(remove_tree(folder()));
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(FilesInUse, AnEndedProcessFreesItsImage) {
  start(k_image);
  ASSERT_FALSE(remove_file(image()));
  end();
  // Only the process list changed between the refusal and this success, so the refusal leaves no
  // lasting mark on the file.
  ASSERT_TRUE(replace_file_content(image(), "updated"));
  EXPECT_EQ(test::read_file(image()), "updated");
  ASSERT_TRUE(remove_file(image()));
  EXPECT_FALSE(fs::exists(image()));
}

TEST_F(FilesInUse, OnlyASimulatedMachineRefuses) {
  start(k_image);
  ASSERT_FALSE(replace_file_content(image(), "other bytes"));
  ::unsetenv("QNSIM_ROOT");
  // The process is still listed, and the same call failed two lines up. Without the variable the
  // list is not consulted and ordinary file rules apply.
  EXPECT_TRUE(replace_file_content(image(), "other bytes"));
  EXPECT_TRUE(remove_file(image()));
}

}  // namespace
}  // namespace qn::platform
