/*
 * Checks the folder and package pickers with scripted dialogs instead of real windows. A picked
 * path goes on to be saved or remembered, as a typed one would be, and the fake dialogs record
 * each request so that titles, filters and start folder can be compared. Cancelling is a success
 * with an empty choice, apart from the errors for unusable picks and for an app without dialogs.
 */
#include "cmds/pickers.hpp"

#include <nlohmann/json.hpp>

#include "unit/cmds/shell_fixture.hpp"

namespace qn::cmds {
namespace {

namespace fs = std::filesystem;
using PickersTest = test::ShellCommandsFixture;

TEST_F(PickersTest, TheFolderPickerSavesTheChosenFolder) {
  const fs::path chosen = scratch / "picked";
  // The script has to be set before the picker runs, since it is the answer that the dialog will
  // give.
  dialogs->script(chosen);
  auto picked = pick_dir_dialog(app);
  ASSERT_TRUE(picked) << picked.error().message;
  // The result has two layers: success or error outside, a path or a cancelled dialog inside.
  EXPECT_EQ(*picked, std::optional<std::string>(chosen.string()));
  EXPECT_EQ(settings()["pkg_dir"], chosen.string());
  ASSERT_EQ(dialogs->folder_requests.size(), 1u);
  EXPECT_EQ(dialogs->folder_requests[0].title, "Select package download folder");
  // It opens where the packages are now: the data directory.
  EXPECT_EQ(dialogs->folder_requests[0].start_folder, data_dir());
}

TEST_F(PickersTest, ThePackagePickerChoosesTheLocalPackage) {
  test::write_file(scratch / "Quillon.msix", "zip");
  dialogs->script(scratch / "Quillon.msix");
  auto picked = pick_msix_dialog(app);
  ASSERT_TRUE(picked) << picked.error().message;
  EXPECT_EQ(*picked, std::optional<std::string>((scratch / "Quillon.msix").string()));
  EXPECT_EQ(read_local_msix(app), scratch / "Quillon.msix");
  ASSERT_EQ(dialogs->file_requests.size(), 1u);
  EXPECT_EQ(dialogs->file_requests[0].title, "Select official Quillon package (.msix)");
  EXPECT_EQ(dialogs->file_requests[0].filter_name, "MSIX Package");
  // Given to the dialog without a dot.
  EXPECT_EQ(dialogs->file_requests[0].extension, "msix");
}

// No script is set, so both dialogs answer as cancelled. Nothing may be written then, and the
// override must stay, although a real choice of folder would drop it.
TEST_F(PickersTest, CancellingChangesNothing) {
  ctx->pkg_dir.set(scratch / "override");
  auto folder = pick_dir_dialog(app);
  auto package = pick_msix_dialog(app);
  ASSERT_TRUE(folder);
  ASSERT_TRUE(package);
  // The outer result was asserted above; this looks at the optional within it.
  EXPECT_FALSE(*folder);
  EXPECT_FALSE(*package);
  EXPECT_EQ(ctx->pkg_dir.get(), scratch / "override");
  EXPECT_FALSE(read_local_msix(app));
  EXPECT_FALSE(fs::exists(data_dir() / "settings.json"));
}

// One pick that cannot be used. The flag folder selects the picker, and with it the expected code:
// BAD_DIR for folders, BAD_PACKAGE for packages.
struct UnusableChoice {
  std::string name;
  DialogPick pick;
  bool folder;
  std::string code;
  std::string message;
  std::string hint;
};

// The first three rows fail while the pick is turned into path text. The last two have a usable
// text and fail under the ordinary rules for folders and packages.
TEST_F(PickersTest, ChoicesThatAreNoPathsAreRefused) {
  const std::vector<UnusableChoice> cases = {
      {"remote folder", NotAFileSystemPath{"sftp://host/x"}, true, "BAD_DIR", "Unable to resolve selected folder",
       "sftp://host/x"},
      {"remote file", NotAFileSystemPath{"sftp://host/x.msix"}, false, "BAD_PACKAGE", "Unable to resolve selected file path",
       "sftp://host/x.msix"},
      {"folder name not text", fs::path(scratch.path().string() + "/bad\xff"), true, "BAD_DIR",
       "Unable to resolve selected folder", "the path is not valid UTF-8 text"},
      {"a folder as package", scratch.path(), false, "BAD_PACKAGE", "Selected package file not found",
       scratch.path().string()},
      {"a relative folder", fs::path("relative"), true, "BAD_DIR", "Please enter an absolute path",
       "For example: D:\\Downloads"},
  };
  for (const auto& c : cases) {
    // Scripted anew for each row, because a row without an answer would count as cancelled and not
    // as refused.
    dialogs->script(c.pick);
    auto picked = c.folder ? pick_dir_dialog(app) : pick_msix_dialog(app);
    ASSERT_FALSE(picked) << c.name;
    EXPECT_EQ(picked.error().code, c.code) << c.name;
    EXPECT_EQ(picked.error().message, c.message) << c.name;
    EXPECT_EQ(picked.error().hint, c.hint) << c.name;
  }
  // A refused choice never created anything.
  EXPECT_FALSE(fs::exists(scratch.path().string() + "/bad\xff"));
}

// An app without dialogs must give an error, not an empty choice, or the caller would take it for
// a cancelled dialog.
TEST_F(PickersTest, WithoutADialogFacilityThePickersSaySo) {
  App bare;
  auto picked = pick_dir_dialog(bare);
  ASSERT_FALSE(picked);
  EXPECT_EQ(picked.error().code, "DIALOG_UNAVAILABLE");
}

}  // namespace
}  // namespace qn::cmds
