/*
 * Checks the temporary staging folder and the copy into a new file on the real file system. Both
 * report failure through their result, and the folder object owns its directory for as long as it
 * lives.
 */
#include "install/staging_folder.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

TEST(StagingFolder, IsPrivateToItsOwnerAndGoesWithEverythingInIt) {
  test::TempDir dir;
  fs::path path;
  {
    // A umask of 0 masks no bits, so the 0700 seen below must come from the mode the code asks
    // for.
    const mode_t old = ::umask(0);
    auto folder = install::create_staging_folder(dir.path());
    ::umask(old);
    ASSERT_TRUE(folder);
    path = folder->path();
    EXPECT_TRUE(path.filename().string().starts_with("quillon-stage-"));
    EXPECT_EQ(path.filename().string().size(), std::string("quillon-stage-").size() + 6);
    struct stat facts {};
    ASSERT_EQ(::stat(path.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 07777, 0700u);
    test::write_file(path / "Quillon.msix", "x");
  }
  // The folder object went out of scope with the block, which deletes the directory together with
  // the file written into it.
  EXPECT_FALSE(fs::exists(path));
}

TEST(StagingFolder, CopiesOnlyToANewNameAndNeverThroughALink) {
  test::TempDir dir;
  test::write_file(dir.path() / "from", "content");
  ASSERT_TRUE(install::copy_to_new_file(dir.path() / "from", dir.path() / "to"));
  EXPECT_EQ(test::read_file(dir.path() / "to"), "content");
  EXPECT_EQ(install::copy_to_new_file(dir.path() / "from", dir.path() / "to").error(), std::errc::file_exists);
  // The link points to a name that does not exist, so a copy that followed it would create
  // "elsewhere".
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "link");
  EXPECT_FALSE(install::copy_to_new_file(dir.path() / "from", dir.path() / "link"));
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
  EXPECT_FALSE(install::copy_to_new_file(dir.path() / "missing", dir.path() / "new"));
  EXPECT_FALSE(fs::exists(dir.path() / "new"));
}

TEST(StagingFolder, UnavailableParentIsStageFailedWithTheSystemText) {
  test::TempDir dir;
  auto folder = install::create_staging_folder(dir.path() / "absent");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().code, "STAGE_FAILED");
  EXPECT_NE(folder.error().hint.find("(os error 2)"), std::string::npos);
}

}  // namespace
}  // namespace qn
