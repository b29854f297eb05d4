#include "core/pkg_dir.hpp"

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/settings_store.hpp"
#include "settings_fixture.hpp"

namespace qn::test {
namespace {

using json = nlohmann::json;

class PkgDirTest : public SettingsFixture {
 protected:
  void set_pkg_dir_setting(json value) {
    ASSERT_TRUE(update_settings(app, [&](json& settings) { settings["pkg_dir"] = value; }));
  }
  TempDir elsewhere;
};

TEST_F(PkgDirTest, WithoutAnyChoiceItIsTheDataDirectory) {
  auto dir = resolve_pkg_dir(app);
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, data_dir());
  EXPECT_TRUE(std::filesystem::is_directory(*dir));
}

TEST_F(PkgDirTest, TheProcesssOwnChoiceWinsUncheckedAndUncreated) {
  const auto chosen = elsewhere / "not-there";
  ctx->pkg_dir.set(chosen);
  std::filesystem::create_directories(elsewhere / "set");
  set_pkg_dir_setting((elsewhere / "set").string());
  auto dir = resolve_pkg_dir(app);
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, chosen);
  EXPECT_FALSE(std::filesystem::exists(chosen));
}

TEST_F(PkgDirTest, AnExistingAbsoluteFolderInTheSettingIsUsedTrimmed) {
  const auto folder = elsewhere / "Pkgs";
  std::filesystem::create_directories(folder);
  set_pkg_dir_setting("\t " + folder.string() + " \xE3\x80\x80");
  auto dir = resolve_pkg_dir(app);
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, folder);
}

TEST_F(PkgDirTest, AnUnusableSettingFallsBackToTheDataDirectory) {
  const auto folder = elsewhere / "real";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directory_symlink(folder, elsewhere / "link");
  write_file(elsewhere / "file", "x");
  // A relative name that exists relative to the working folder still does not count.
  std::filesystem::create_directories(elsewhere / "Pkgs");
  ASSERT_EQ(::chdir(elsewhere.path().c_str()), 0);

  const std::vector<json> values = {
      (elsewhere / "link").string(), "Pkgs", (elsewhere / "missing").string(), (elsewhere / "file").string(),
      "", "   ", 42, nullptr, json::array({folder.string()}), "C:\\Quillon\\Pkgs"};
  for (const auto& value : values) {
    set_pkg_dir_setting(value);
    auto dir = resolve_pkg_dir(app);
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, data_dir()) << value.dump();
  }
}

TEST_F(PkgDirTest, OnlyTheDataDirectorysOwnFailureReachesTheCaller) {
  std::filesystem::create_directories(machine.local_app_data());
  write_file(data_dir(), "a file where the folder belongs");
  auto dir = resolve_pkg_dir(app);
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().message, "Unable to create app data directory");

  ctx->pkg_dir.set(elsewhere.path());
  EXPECT_EQ(resolve_pkg_dir(app), elsewhere.path());
}

TEST(PkgDirWithoutContext, UsesTheSettingOrTheDataDirectory) {
  SimMachine machine;
  machine.enter();
  App app;
  auto dir = resolve_pkg_dir(app);
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, machine.local_app_data() / "org.vemnu.quillon-installer");
}

}  // namespace
}  // namespace qn::test
