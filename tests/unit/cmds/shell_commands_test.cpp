/*
 * Checks the shell commands as the interface calls them: run passes a command body, a name and
 * JSON arguments and gives back an ok flag with a JSON value, which is the error when ok is false.
 * Effects are read from the recorded dialog requests, the log and the journal of the simulated
 * machine. The commands must check first and act afterwards, so several tests look for traces that
 * must not exist.
 */
#include "cmds/shell_commands.hpp"

#include "unit/cmds/shell_fixture.hpp"

namespace qn::cmds {
namespace {

namespace fs = std::filesystem;
using ShellCommandsTest = test::ShellCommandsFixture;
using test::Answer;

TEST_F(ShellCommandsTest, PickersRefuseWhileDownloadingWithoutOpeningADialog) {
  set_busy(true);
  // Both bodies have the same signature, which lets the braced list be deduced as one function
  // pointer type.
  for (auto body : {pick_pkg_dir, pick_local_msix}) {
    const Answer answer = run(body, "pick");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value["code"], "BUSY");
    EXPECT_EQ(answer.value["message"], "A download is currently in progress");
  }
  const Answer typed = run(set_local_msix, "set_local_msix", {{"path", (scratch / "a.msix").string()}});
  EXPECT_EQ(typed.value["code"], "BUSY");
  // The refusal has to come before the dialog, or the user would choose something that is then
  // thrown away.
  EXPECT_TRUE(dialogs->folder_requests.empty());
  EXPECT_TRUE(dialogs->file_requests.empty());
}

TEST_F(ShellCommandsTest, PickersAnswerTheChoiceOrNull) {
  // One answer is scripted and the folder picker uses it up. The package picker then finds none,
  // which counts as cancelled and reaches the caller as null.
  dialogs->script(scratch / "folder");
  Answer answer = run(pick_pkg_dir, "pick_pkg_dir");
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(answer.value, (scratch / "folder").string());
  answer = run(pick_local_msix, "pick_local_msix");
  ASSERT_TRUE(answer.ok);
  EXPECT_TRUE(answer.value.is_null());
}

TEST_F(ShellCommandsTest, SetCommandsAnswerTheSavedTextOrTheRefusal) {
  // Trimming the blanks leaves "relative", which is still not an absolute path.
  Answer answer = run(set_pkg_dir, "set_pkg_dir", {{"path", " relative "}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value["code"], "BAD_DIR");
  answer = run(set_pkg_dir, "set_pkg_dir", {{"path", (scratch / "pkgs").string()}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(answer.value, (scratch / "pkgs").string());

  test::write_file(scratch / "pkg.msix", "zip");
  answer = run(set_local_msix, "set_local_msix", {{"path", (scratch / "pkg.msix").string()}});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, (scratch / "pkg.msix").string());
}

TEST_F(ShellCommandsTest, OpeningThePackageFolderLogsItAndHandsItToTheShell) {
  // The override alone decides the folder here, as nothing has been saved.
  ctx->pkg_dir.set(scratch / "packages");
  const Answer answer = run(open_pkg_dir, "open_pkg_dir");
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_NE(log_text().find("[settings] open pkg_dir: " + (scratch / "packages").string()), std::string::npos);
  const auto entries = journal();
  ASSERT_FALSE(entries.empty());
  // Only the last entry is compared, so earlier entries in the journal do not matter.
  EXPECT_EQ(entries.back()["program"], "shell-open");
  EXPECT_EQ(entries.back()["verb"], "explore");
  EXPECT_EQ(entries.back()["target"], (scratch / "packages").string());
}

// A refused target must not reach the shell, hence the empty journal after the first call. The
// name is case-sensitive: "Repo" fails.
TEST_F(ShellCommandsTest, LinksAreCheckedBeforeTheJobAndOpenedThroughTheShell) {
  Answer answer = run(open_repo_url, "open_repo_url", {{"target", "Repo"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value["code"], "BAD_URL");
  EXPECT_EQ(answer.value["hint"], "Repo");
  EXPECT_TRUE(journal().empty());

  answer = run(open_repo_url, "open_repo_url", {{"target", "issues"}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  answer = run(open_repo_url, "open_repo_url", {{"target", "download:checksums:1.0.0"}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  const auto entries = journal();
  // Exactly the two accepted links were opened, in the order of the calls.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["target"], "https://git.vemnu.invalid/vemnu/quillon-installer/issues");
  EXPECT_EQ(entries[1]["target"], "https://quillon.invalid/dl/SHA256SUMS.txt?version=1.0.0");
  const std::string log = log_text();
  EXPECT_NE(log.find("[app] open url: https://git.vemnu.invalid/vemnu/quillon-installer/issues"), std::string::npos);
  // Release downloads are not logged.
  EXPECT_EQ(log.find("SHA256SUMS"), std::string::npos);
}

// The scene is an administrator whose data folder lies in the profile of someone else.
TEST_F(ShellCommandsTest, ACrossAccountAdministratorMayNotLaunchTheApp) {
  machine.set_fact("admin", "true");
  ctx->data_dir.set(scratch / "Users" / "someone" / "AppData" / "Local");
  const Answer answer = run(launch_app, "launch_app");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value["code"], "CROSS_ACCOUNT_LAUNCH");
  EXPECT_EQ(answer.value["message"], "Running under a different administrator account");
  // Other programs may appear in the journal, so the test looks for the launcher alone instead of
  // expecting no entries.
  for (const auto& entry : journal()) EXPECT_NE(entry["program"], "explorer.exe");
}

}  // namespace
}  // namespace qn::cmds
