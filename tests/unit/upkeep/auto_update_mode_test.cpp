/*
 * Checks switching scheduled updates between notify, auto and off on a simulated machine. A change
 * involves a copy of the installer in a bin folder, a scheduled task that runs the copy, and the
 * stored settings. The tests look at all three after each call, above all after a refused one,
 * where the order of the steps decides what is left behind. State set up by one call is used by
 * later calls in the same test.
 */
#include "upkeep/auto_update_mode.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/ui_language.hpp"
#include "unit/upkeep/upkeep_fixture.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;

const std::string k_name = "Quillon Installer AutoUpdate S-1-5-21-1-2-3-1001";

class AutoUpdateMode : public test::UpkeepFixture {
 protected:
  // Runs anew for each test, so a user identity is in place before any call.
  AutoUpdateMode() { machine.set_fact("sid", "S-1-5-21-1-2-3-1001"); }
  // Turns both outcomes into one string, so an unexpected error shows its code and message in the
  // failed comparison.
  std::string answer(const Result<AutoUpdateState>& result) const {
    return result ? serialize_auto_update_state(*result) : result.error().code + ": " + result.error().message;
  }
};

TEST_F(AutoUpdateMode, NotifyWithoutDaysOnAFreshProfileCreatesADailyTaskAndStoresIt) {
  // Without days, and with nothing stored, the interval becomes 1.
  EXPECT_EQ(answer(set_auto_update(app, "notify", std::nullopt)), R"({"mode":"notify","task_ok":true,"days":1})");
  EXPECT_EQ(settings_json()["auto_update"], "notify");
  EXPECT_EQ(settings_json()["interval"], 1);
  EXPECT_EQ(test::read_file(bin() / "version.txt"), "1.9.1");
  ASSERT_EQ(tasks().size(), 1u);
  // The task must start the copy in the bin folder, not the program that made the request.
  EXPECT_EQ(tasks()[0]["actions"][0]["command"], (bin() / "quillon-installer.exe").string());
  EXPECT_NE(log_text().find("[auto] mode -> notify"), std::string::npos);
  // Reading the state back gives the same answer as the change itself.
  EXPECT_EQ(serialize_auto_update_state(get_auto_update(app)), R"({"mode":"notify","task_ok":true,"days":1})");
}

TEST_F(AutoUpdateMode, TheChecksRunInOrderAndStoreNothing) {
  struct Case {
    std::string mode;
    std::optional<std::uint8_t> days;
    CmdError error;
  };
  // The second row has a bad mode and a bad interval and reports the interval, so that check comes
  // first. An interval is checked even for off, and mode names are case-sensitive.
  const Case cases[] = {
      {"Auto", 3, {"BAD_MODE", "未知的自动更新模式", "Auto"}},
      {"weekly", 5, {"BAD_INTERVAL", "Invalid check interval", "1 / 3 / 7"}},
      {"auto", 0, {"BAD_INTERVAL", "Invalid check interval", "1 / 3 / 7"}},
      {"off", 2, {"BAD_INTERVAL", "Invalid check interval", "1 / 3 / 7"}},
  };
  for (const auto& c : cases) {
    auto result = set_auto_update(app, c.mode, c.days);
    ASSERT_FALSE(result) << c.mode;
    EXPECT_EQ(result.error(), c.error) << c.mode;
  }
  // The bad-mode text is the same under both language settings; the setting goes back to true
  // afterwards.
  store_ui_language(false);
  auto chinese = set_auto_update(app, "Auto", 1);
  EXPECT_EQ(chinese.error().message, "未知的自动更新模式");
  store_ui_language(true);
  // Refusals come before any call to schtasks and before a settings file is written.
  EXPECT_TRUE(schtasks_calls().empty());
  EXPECT_FALSE(fs::exists(settings_path()));
}

TEST_F(AutoUpdateMode, AnAdministratorForAnotherAccountIsRefusedEvenForOff) {
  machine.set_fact("admin", "true");
  // Administrator rights together with a data folder under another user's profile trigger the
  // refusal.
  ctx->data_dir.set(machine.root() / "Users/other/AppData/Local");
  auto result = set_auto_update(app, "off", std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            (CmdError{"TASK_ACCOUNT", "Open the installer as the original user to change scheduled updates", ""}));
  EXPECT_TRUE(schtasks_calls().empty());
}

TEST_F(AutoUpdateMode, OffDeletesTheTaskAndTheCopyAndKeepsTheOrigin) {
  ASSERT_TRUE(set_auto_update(app, "auto", 3));
  // Turning updates off must clear this leftover too, or the bin folder could not disappear.
  test::write_file(bin() / "autoupdate-task.xml", "left over");
  // A false task_ok is the normal answer for off, since no task exists. The interval is still
  // stored for later.
  EXPECT_EQ(answer(set_auto_update(app, "off", 7)), R"({"mode":"off","task_ok":false,"days":7})");
  EXPECT_TRUE(tasks().empty());
  EXPECT_FALSE(fs::exists(bin()));
  EXPECT_EQ(settings_json()["auto_update"], "off");
  EXPECT_EQ(settings_json()["interval"], 7);
  EXPECT_EQ(settings_json()["task_origin"]["kind"], "portable");
}

TEST_F(AutoUpdateMode, OffLeavesTheBinFolderThatHoldsAnotherFile) {
  ASSERT_TRUE(set_auto_update(app, "auto", 1));
  // A file that is not the installer's own keeps the folder alive, while the program copy and
  // version.txt are still removed.
  test::write_file(bin() / "notes.txt", "mine");
  ASSERT_TRUE(set_auto_update(app, "off", std::nullopt));
  EXPECT_TRUE(fs::exists(bin() / "notes.txt"));
  EXPECT_FALSE(fs::exists(bin() / "quillon-installer.exe"));
  EXPECT_FALSE(fs::exists(bin() / "version.txt"));
}

TEST_F(AutoUpdateMode, ARefusedCreationStoresNothingButTheCopyIsAlreadyFresh) {
  write_settings(R"({"auto_update":"off","interval":3})");
  machine.winsim({"fail", "schtasks-create", "1", "ERROR: Access is denied."});
  auto result = set_auto_update(app, "auto", 7);
  ASSERT_FALSE(result);
  // What schtasks printed is passed on as the error's detail.
  EXPECT_EQ(result.error(), (CmdError{"TASK_FAILED", "Failed to create scheduled task", "ERROR: Access is denied."}));
  EXPECT_EQ(settings_json()["auto_update"], "off");
  EXPECT_EQ(settings_json()["interval"], 3);
  // The copy is made before the task, so it remains after the refusal although the settings keep
  // their old values.
  EXPECT_EQ(test::read_file(bin() / "version.txt"), "1.9.1");
}

TEST_F(AutoUpdateMode, ARefusedDeleteStoresNothing) {
  ASSERT_TRUE(set_auto_update(app, "notify", 7));
  machine.winsim({"fail", "schtasks-delete", "1"});
  auto result = set_auto_update(app, "off", std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Could not delete scheduled task");
  EXPECT_EQ(settings_json()["auto_update"], "notify");
  // The task is deleted before the copy. In the other order, a refused delete would leave a task
  // pointing at a missing program.
  EXPECT_TRUE(fs::exists(bin() / "quillon-installer.exe"));
}

}  // namespace
}  // namespace qn::upkeep
