/*
 * Tests refresh_self_copy, which keeps a copy of the running program in the bin folder with its
 * version in version.txt and records in the settings where the task came from. Tests plant a copy
 * and a version, run the refresh, and then read back the files, the task_origin entry and any
 * temporary files. The version is looked at first and the bytes settle the case of equal versions;
 * a missing copy is made again whatever the version says.
 */
#include "upkeep/self_copy.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/settings_store.hpp"
#include "unit/upkeep/upkeep_fixture.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;

class SelfCopy : public test::UpkeepFixture {
 protected:
  fs::path copy() const { return bin() / "quillon-installer.exe"; }
  fs::path version_file() const { return bin() / "version.txt"; }
  // The bin folder is created first because a fresh profile, or one just wiped by a test, may not
  // have it.
  void plant(std::string_view version, std::string_view image) const {
    fs::create_directories(bin());
    test::write_file(version_file(), version);
    test::write_file(copy(), image);
  }
  bool has_origin() { return load_settings(app).contains("task_origin"); }
  // Names starting with .tmp are unfinished writes; a refresh must leave none behind, whether it
  // succeeds or fails.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(bin())) {
      const auto name = entry.path().filename().string();
      if (name.starts_with(".tmp")) names.push_back(name);
    }
    return names;
  }
};

TEST_F(SelfCopy, AFreshProfileGetsTheCopyItsVersionAndAPortableOrigin) {
  auto result = refresh_self_copy(app);
  ASSERT_TRUE(result) << result.error().hint;
  EXPECT_EQ(*result, copy());
  EXPECT_EQ(test::read_file(copy()), "the assistant's bytes");
  EXPECT_EQ(test::read_file(version_file()), "1.9.1");
  // The copy is meant to be run, so having the right bytes is not enough: it must be executable as
  // well.
  EXPECT_NE(::access(copy().c_str(), X_OK), -1);
  EXPECT_EQ(settings_json()["task_origin"], (nlohmann::json{{"kind", "portable"}, {"version", "1.9.1"}}));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(SelfCopy, AnUninstallerBesideTheRunningProgramMakesItASetupOrigin) {
  // The fixture's running program lives in the downloads folder, so this file lies beside it and
  // turns the origin from portable to setup.
  test::write_file(downloads() / "uninstall.exe", "x");
  ASSERT_TRUE(refresh_self_copy(app));
  EXPECT_EQ(settings_json()["task_origin"]["kind"], "setup");
}

TEST_F(SelfCopy, TheStoredVersionAndBytesDecideWhetherToCopy) {
  struct Case {
    std::string version;
    std::string image;
    bool copied;
    bool origin;
  };
  const std::string ours = "the assistant's bytes";
  // Versions compare by number: 1.10.0 is newer than 1.9.1 and stays, though it sorts lower as
  // text. Unreadable versions lead to a copy. With an exact 1.9.1 and equal bytes nothing is
  // copied but the origin is recorded; with a line feed after the version even that is left out.
  const Case cases[] = {
      {"1.9.0", "old", true, true},       {"1.10.0", "newer", false, false}, {"abc", "x", true, true},
      {"", "x", true, true},              {"1.9.1", ours, false, true},      {"1.9.1", "other", true, true},
      {"1.9.1\n", ours, false, false},    {"1.9.1\n", "other", true, true},  {"\xFF", "x", true, true},
  };
  for (const auto& c : cases) {
    // Wiping the data folder also drops the origin recorded by the case before, without which the
    // cases expecting none could not hold.
    fs::remove_all(data_dir());
    plant(c.version, c.image);
    ASSERT_TRUE(refresh_self_copy(app)) << c.version;
    EXPECT_EQ(test::read_file(copy()), c.copied ? ours : c.image) << c.version;
    EXPECT_EQ(test::read_file(version_file()), c.copied ? "1.9.1" : c.version) << c.version;
    EXPECT_EQ(has_origin(), c.origin) << c.version;
  }
}

// The copy the task runs must exist: version.txt alone proves nothing.
TEST_F(SelfCopy, AMissingOrIrregularCopyIsMadeAgainWhateverVersionTxtSays) {
  // The first version equals the program's own; the second would look newer if it were taken at
  // its word.
  for (std::string_view version : {"1.9.1", "9.0"}) {
    fs::remove_all(data_dir());
    fs::create_directories(bin());
    test::write_file(version_file(), version);
    ASSERT_TRUE(refresh_self_copy(app)) << version;
    EXPECT_EQ(test::read_file(copy()), "the assistant's bytes");
    fs::remove(copy());
    fs::create_directory(copy());
    auto again = refresh_self_copy(app);
    // A folder in the copy's place cannot be replaced by a rename: the failure is reported.
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, "IO_ERROR");
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(SelfCopy, RunningFromTheCopyItselfCopiesNothingAndRecordsNothing) {
  plant("1.0", "the copy");
  // The extra dot makes the path differ as text from copy() while naming the same file, so
  // comparing the strings would miss the match. The planted 1.0 would otherwise lead to a copy.
  app.manage(std::make_shared<RunningExecutable>(RunningExecutable{bin() / "." / "quillon-installer.exe"}));
  auto result = refresh_self_copy(app);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, copy());
  EXPECT_EQ(test::read_file(copy()), "the copy");
  EXPECT_EQ(test::read_file(version_file()), "1.0");
  EXPECT_FALSE(has_origin());
}

TEST_F(SelfCopy, AnUnreadableRunningProgramIsAFileError) {
  // This file is never created, so the failure comes from reading the source and not from writing
  // the copy.
  app.manage(std::make_shared<RunningExecutable>(RunningExecutable{downloads() / "gone.exe"}));
  auto result = refresh_self_copy(app);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "IO_ERROR");
  EXPECT_EQ(result.error().message, "File operation failed");
}

}  // namespace
}  // namespace qn::upkeep
