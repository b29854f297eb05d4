#include "platform/temporary_file.hpp"

#include <sys/stat.h>

#include <regex>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_dir.hpp"

namespace qn::platform {
namespace {

std::size_t count_entries(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(TempFile, IsNamedPrefixSixLettersOrDigitsSuffixInTheGivenFolder) {
  test::TempDir dir;
  auto temp = TempFile::create(dir.path(), "settings-invalid-", ".bak");
  ASSERT_TRUE(temp) << temp.error().message();
  EXPECT_EQ(temp->path().parent_path(), dir.path());
  EXPECT_TRUE(std::regex_match(temp->path().filename().string(), std::regex("settings-invalid-[A-Za-z0-9]{6}\\.bak")));
  struct stat facts {};
  ASSERT_EQ(::stat(temp->path().c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0600u) << "only the owner reads what is being written";
}

struct NameCase {
  const char* name;
  bool made_here;
};

TEST(TempFile, TellsTheNamesItMakesFromOthers) {
  test::TempDir dir;
  auto temp = TempFile::create(dir.path(), ".tmp", ".x.etag");
  ASSERT_TRUE(temp);
  EXPECT_TRUE(is_temp_file_name(temp->path().filename().string(), ".tmp", ".x.etag"));
  const std::vector<NameCase> cases{
      {".tmpAb3dE9.x.etag", true},  {".tmp000000.x.etag", true},   {".tmpAb3dE.x.etag", false},
      {".tmpAb3dE90.x.etag", false}, {".tmpAb-dE9.x.etag", false}, {".tmpAb3dé.x.etag", false},
      {".tmpAb3dE9.y.etag", false},  {".tmpAb3dE9", false},        {"tmpAb3dE9.x.etag", false},
      {".tmpAb3dE9.x.etag.old", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_temp_file_name(c.name, ".tmp", ".x.etag"), c.made_here) << c.name;
  EXPECT_TRUE(is_temp_file_name(".tmpAb3dE9", ".tmp", ""));
}

TEST(TempFile, IsDeletedUnlessKeptOrPersisted) {
  test::TempDir dir;
  std::filesystem::path dropped;
  {
    auto temp = TempFile::create(dir.path(), ".tmp", "");
    ASSERT_TRUE(temp);
    ASSERT_TRUE(temp->write("half"));
    dropped = temp->path();
  }
  EXPECT_FALSE(std::filesystem::exists(dropped));

  std::filesystem::path kept;
  {
    auto temp = TempFile::create(dir.path(), "keep-", ".bak");
    ASSERT_TRUE(temp->write("whole"));
    ASSERT_TRUE(temp->flush_to_disk());
    auto name = temp->keep();
    ASSERT_TRUE(name);
    kept = *name;
  }
  EXPECT_EQ(test::read_file(kept), "whole");

  const auto target = dir / "target.json";
  test::write_file(target, "old");
  {
    auto temp = TempFile::create(dir.path(), ".tmp", "");
    ASSERT_TRUE(temp->write("new"));
    ASSERT_TRUE(temp->persist(target));
  }
  EXPECT_EQ(test::read_file(target), "new");
  EXPECT_EQ(count_entries(dir.path()), 2u) << "the kept file and the target, nothing else";
}

TEST(TempFile, AFailedPersistLeavesTheTargetAndRemovesTheFile) {
  test::TempDir dir;
  const auto target = dir / "busy";
  std::filesystem::create_directories(target / "child");
  {
    auto temp = TempFile::create(dir.path(), ".tmp", "");
    ASSERT_TRUE(temp->write("new"));
    EXPECT_FALSE(temp->persist(target));
  }
  EXPECT_TRUE(std::filesystem::is_directory(target / "child"));
  EXPECT_EQ(count_entries(dir.path()), 1u);
}

TEST(TempFile, MovingHandsOverTheDutyToDelete) {
  test::TempDir dir;
  std::filesystem::path name;
  {
    auto first = TempFile::create(dir.path(), ".tmp", "");
    ASSERT_TRUE(first);
    TempFile moved = std::move(*first);
    name = moved.path();
    EXPECT_TRUE(std::filesystem::exists(name));
  }
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(TempFile, ManyFilesInOneFolderGetDistinctNames) {
  test::TempDir dir;
  std::vector<TempFile> files;
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    auto temp = TempFile::create(dir.path(), "x", "");
    ASSERT_TRUE(temp);
    names.insert(temp->path().filename().string());
    files.push_back(std::move(*temp));
  }
  EXPECT_EQ(names.size(), 200u);
}

TEST(TempFile, AMissingFolderIsTheSystemsError) {
  test::TempDir dir;
  auto temp = TempFile::create(dir / "missing", ".tmp", "");
  ASSERT_FALSE(temp);
  EXPECT_EQ(temp.error(), std::errc::no_such_file_or_directory);
}

TEST(TempFolder, IsNewWithTheAskedRightsAndGoesWithItsContentUnlessKept) {
  test::TempDir dir;
  struct Case {
    FolderAccess access;
    mode_t mode;  // under an umask of 022
    bool keep;
  };
  for (const Case& c : {Case{FolderAccess::owner_only, 0700, false}, Case{FolderAccess::inherited, 0755, false},
                        Case{FolderAccess::inherited, 0755, true}}) {
    std::filesystem::path path;
    {
      const mode_t old = ::umask(022);
      auto folder = TempFolder::create(dir.path(), "stage-", c.access);
      ::umask(old);
      ASSERT_TRUE(folder) << folder.error().message();
      path = folder->path();
      EXPECT_TRUE(is_temp_file_name(path.filename().string(), "stage-", ""));
      struct stat facts {};
      ASSERT_EQ(::lstat(path.c_str(), &facts), 0);
      EXPECT_TRUE(S_ISDIR(facts.st_mode));
      EXPECT_EQ(facts.st_mode & 07777, c.mode);
      test::write_file(path / "inside", "x");
      if (c.keep) folder->keep();
    }
    EXPECT_EQ(std::filesystem::exists(path / "inside"), c.keep);
  }
  EXPECT_EQ(TempFolder::create(dir.path() / "absent", "stage-", FolderAccess::inherited).error(),
            std::errc::no_such_file_or_directory);
}

TEST(RandomNamePart, IsSixLettersOrDigits) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string part = random_name_part();
    EXPECT_TRUE(std::regex_match(part, std::regex("[A-Za-z0-9]{6}"))) << part;
    seen.insert(part);
  }
  EXPECT_GT(seen.size(), 95u);
}

}  // namespace
}  // namespace qn::platform
