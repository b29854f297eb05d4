/*
 * Checks how a download folder and a local package are chosen. set_package_dir trims, checks,
 * creates and probes a folder before it saves it, and select_local_msix accepts a package by name
 * and file type and remembers it. The fixture supplies the app, its context, a scratch folder, the
 * settings and the log. Refusals are checked for their side effects too, since a refused choice
 * must leave the earlier state in place.
 */
#include "cmds/package_choice.hpp"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "core/pkg_dir.hpp"
#include "unit/cmds/shell_fixture.hpp"

namespace qn::cmds {
namespace {

namespace fs = std::filesystem;
using PackageChoiceTest = test::ShellCommandsFixture;

// Expected refusal of one folder text. Only the start of the hint is fixed, because the "below a
// file" row does not know what follows the colon.
struct DirRefusal {
  std::string name;
  std::string path;
  std::string message;
  std::string hint_start;
};

TEST_F(PackageChoiceTest, RefusedFoldersLeaveTheSettingsAlone) {
  // A plain file cannot have a folder below it, so creating "sub" fails whatever rights the test
  // runs with.
  test::write_file(scratch / "plain-file", "x");
  // "D:\Downloads" has no leading slash, so it is a relative path on the system these tests run
  // on, although the hint recommends that form.
  const std::vector<DirRefusal> cases = {
      {"blanks", " \t ", "Directory path cannot be empty", "Please enter a valid folder path."},
      {"relative", "downloads", "Please enter an absolute path", "For example: D:\\Downloads"},
      {"drive form on this machine", "D:\\Downloads", "Please enter an absolute path", "For example: D:\\Downloads"},
      {"below a file", (scratch / "plain-file" / "sub").string(), "Unable to create directory",
       (scratch / "plain-file" / "sub").string() + "："},
  };
  for (const auto& c : cases) {
    auto saved = set_package_dir(app, c.path);
    ASSERT_FALSE(saved) << c.name;
    EXPECT_EQ(saved.error().code, "BAD_DIR") << c.name;
    EXPECT_EQ(saved.error().message, c.message) << c.name;
    EXPECT_TRUE(saved.error().hint.starts_with(c.hint_start)) << c.name << ": " << saved.error().hint;
  }
  // No row got as far as saving, so the settings file was not even created.
  EXPECT_FALSE(fs::exists(data_dir() / "settings.json"));
}

// The folder is absolute and exists, so the earlier checks pass and only the attempt to create a
// file can reveal the problem.
TEST_F(PackageChoiceTest, AFolderThatRefusesNewFilesIsNotWritable) {
  // Even root cannot create files in a process folder of /proc.
  if (!fs::is_directory("/proc/self")) GTEST_SKIP() << "no /proc here";
  auto saved = set_package_dir(app, "/proc/self");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Directory is not writable");
  EXPECT_TRUE(saved.error().hint.starts_with("/proc/self：")) << saved.error().hint;
  EXPECT_TRUE(saved.error().hint.ends_with(")")) << saved.error().hint;
}

// The choice has to be saved and the override dropped together; the saved folder is then what
// resolve_pkg_dir gives.
TEST_F(PackageChoiceTest, ASavedFolderWinsOverTheCommandLineOverride) {
  ctx->pkg_dir.set(scratch / "from-command-line");
  const fs::path chosen = scratch / "new" / "packages";
  // The blanks around the path must be gone from the answer, the settings and the log. The two
  // missing folder levels are created.
  auto saved = set_package_dir(app, "  " + chosen.string() + "  ");
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, chosen.string());
  EXPECT_TRUE(fs::is_directory(chosen));
  EXPECT_EQ(settings()["pkg_dir"], chosen.string());
  EXPECT_FALSE(ctx->pkg_dir.get());
  EXPECT_EQ(*resolve_pkg_dir(app), chosen);
  // The probe file is gone again.
  EXPECT_TRUE(fs::is_empty(chosen));
  EXPECT_NE(log_text().find("[settings] pkg_dir -> " + chosen.string()), std::string::npos);
}

// The busy state is looked at before the folder is created, and the override survives the refusal.
TEST_F(PackageChoiceTest, WhileDownloadingNothingChanges) {
  ctx->pkg_dir.set(scratch / "from-command-line");
  set_busy(true);
  auto saved = set_package_dir(app, (scratch / "other").string());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, "BUSY");
  EXPECT_FALSE(fs::exists(scratch / "other"));
  EXPECT_EQ(ctx->pkg_dir.get(), scratch / "from-command-line");
}

// The case of letters does not matter, and something must stand before the extension: "..msix"
// passes with "." as its stem, ".msix" does not.
TEST_F(PackageChoiceTest, TheExtensionRuleOfPackageNames) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"pkg.msix", true}, {"pkg.MSIX", true},   {"a.b.MsIx", true},     {"..msix", true},
      {".msix", false},   {"pkg.msixbundle", false}, {"pkg.appx", false}, {"msix", false}, {"pkg.", false},
  };
  for (const auto& [name, accepted] : cases) EXPECT_EQ(has_msix_extension(name), accepted) << name;
}

TEST_F(PackageChoiceTest, OnlyARegularMsixFileIsChosen) {
  test::write_file(scratch / "pkg.MSIX", "zip");
  test::write_file(scratch / "pkg.msixbundle", "zip");
  test::write_file(scratch / "pkg.appx", "zip");
  fs::create_directories(scratch / "folder.msix");
  fs::create_symlink(scratch / "pkg.MSIX", scratch / "link.msix");
  ASSERT_EQ(::mkfifo((scratch / "pipe.msix").c_str(), 0600), 0);
  // The two wrong extensions belong to real files, so they fail by name. The other rows have a
  // good name and fail because no regular file is there.
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {"pkg.msixbundle", "Please select an official .msix package file"},
      {"pkg.appx", "Please select an official .msix package file"},
      {"folder.msix", "Selected package file not found"},
      {"missing.msix", "Selected package file not found"},
      {"pipe.msix", "Selected package file not found"},
  };
  for (const auto& [name, message] : refusals) {
    const std::string path = (scratch / name).string();
    auto chosen = select_local_msix(app, path);
    ASSERT_FALSE(chosen) << name;
    EXPECT_EQ(chosen.error().code, "BAD_PACKAGE") << name;
    EXPECT_EQ(chosen.error().message, message) << name;
    EXPECT_EQ(chosen.error().hint, path) << name;
  }
  // Checked before the accepted rows, while any package remembered by a refusal would still show.
  EXPECT_FALSE(read_local_msix(app));

  // A link to a regular file is accepted here, unlike for the log file. The link's own path is
  // kept, not its target, and the second choice replaces the first.
  for (const char* name : {"pkg.MSIX", "link.msix"}) {
    const std::string path = (scratch / name).string();
    auto chosen = select_local_msix(app, path);
    ASSERT_TRUE(chosen) << name;
    EXPECT_EQ(*chosen, path);
    EXPECT_EQ(read_local_msix(app), fs::path(path));
  }
  EXPECT_NE(log_text().find("[local] selected msix: "), std::string::npos);
}

}  // namespace
}  // namespace qn::cmds
