#include "cmds/dispatcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "core/app_ctx.hpp"
#include "core/log_writer.hpp"
#include "core/settings_store.hpp"
#include "core/ui_language.hpp"
#include "core/window_flags.hpp"
#include "support/fake_shell.hpp"
#include "support/sim_machine.hpp"

namespace qn::cmds {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct Answer {
  bool ok = false;
  nlohmann::ordered_json value;
};

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() {
    machine_.enter();
    store_ui_language(true);
    app_.manage(std::make_shared<LogState>());
    app_.manage(std::make_shared<AppCtx>());
    auto shell = std::make_unique<test::FakeShell>();
    shell_ = shell.get();
    app_.attach_shell(std::move(shell));
  }

  // Invokes and waits (bounded) for the one answer.
  Answer call(const std::string& command, json args = json::object()) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    const bool handled = dispatch_invoke(app_, command, std::move(args), [promise](bool ok, nlohmann::ordered_json v) {
      promise->set_value(Answer{ok, std::move(v)});
    });
    EXPECT_TRUE(handled) << command;
    if (future.wait_for(5s) != std::future_status::ready) {
      ADD_FAILURE() << command << " never answered";
      return {};
    }
    return future.get();
  }

  test::SimMachine machine_;
  App app_;
  test::FakeShell* shell_ = nullptr;
};

TEST_F(DispatcherTest, UnknownNamesAreLeftToTheShell) {
  for (const char* name : {"App_info", "app_info ", "", "not_a_command"}) {
    EXPECT_FALSE(dispatch_invoke(app_, name, json::object(), [](bool, nlohmann::ordered_json) { FAIL(); })) << name;
  }
  EXPECT_EQ(command_not_found_text("App_info"), "Command App_info not found");
}

struct ArgCase {
  const char* command;
  json args;
  std::string rejection;  // empty: the arguments pass
};

TEST_F(DispatcherTest, ArgumentsAreCheckedInOrderWithTheShellsTexts) {
  const std::vector<ArgCase> cases = {
      {"check_env", {{"downloadOnly", nullptr}}, ""},
      {"check_env", json::object(), ""},
      {"check_env", {{"downloadOnly", "yes"}},
       "invalid args `downloadOnly` for command `check_env`: invalid type: string \"yes\", expected a boolean"},
      {"set_pkg_dir", json::object(),
       "invalid args `path` for command `set_pkg_dir`: command set_pkg_dir missing required key path"},
      {"set_pkg_dir", {{"path", nullptr}},
       "invalid args `path` for command `set_pkg_dir`: invalid type: null, expected a string"},
      {"set_auto_update", {{"mode", "auto"}, {"days", 256}},
       "invalid args `days` for command `set_auto_update`: invalid value: integer `256`, expected u8"},
      {"set_auto_update", {{"mode", "auto"}, {"days", -1}},
       "invalid args `days` for command `set_auto_update`: invalid value: integer `-1`, expected u8"},
      {"set_auto_update", {{"mode", "auto"}, {"days", 1.5}},
       "invalid args `days` for command `set_auto_update`: invalid type: floating point `1.5`, expected u8"},
      {"set_auto_update", {{"mode", "auto"}, {"days", 0}}, ""},
      {"set_auto_update", {{"days", "x"}},
       "invalid args `mode` for command `set_auto_update`: command set_auto_update missing required key mode"},
      {"tools_action", {{"action", "x"}, {"value", -1}},
       "invalid args `value` for command `tools_action`: invalid value: integer `-1`, expected u64"},
      {"tools_action", {{"action", "x"}, {"value", 0}}, ""},
      {"tools_action", {{"action", "x"}, {"value", UINT64_MAX}}, ""},
      {"install_package", {{"forceShutdown", true}, {"unknown", {1, 2}}}, ""},
      {"set_keep_msix", json::binary({1, 2, 3}),
       "invalid args `enabled` for command `set_keep_msix`: command set_keep_msix expected a value for key enabled "
       "but the IPC call used a bytes payload"},
  };
  for (const auto& c : cases) {
    const Answer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok);
    if (c.rejection.empty()) {
      // Past the argument check: this build's body answers with a command error record.
      EXPECT_TRUE(answer.value.is_object()) << c.command << " " << c.args.dump() << ": " << answer.value.dump();
    } else {
      EXPECT_EQ(answer.value, c.rejection) << c.command << " " << c.args.dump();
    }
  }
}

TEST_F(DispatcherTest, CommandsNotBuiltYetSaySoAsACommandError) {
  const Answer answer = call("check_update");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value.dump(),
            R"({"code":"NOT_IMPLEMENTED","hint":"check_update","message":"This command is not available in this build"})");
}

TEST_F(DispatcherTest, TakeResumeActionTakesTheActionOnce) {
  app_.state<AppCtx>()->resume.set("install");
  EXPECT_EQ(call("take_resume_action").value, "install");
  EXPECT_TRUE(call("take_resume_action").value.is_null());
}

TEST_F(DispatcherTest, ShowWindowShowsOnceAndLogsAStyledRequest) {
  EXPECT_TRUE(call("show_window", {{"styled", true}}).ok);
  EXPECT_TRUE(call("show_window").ok);
  EXPECT_EQ(shell_->calls(), std::vector<std::string>{"show"});
  EXPECT_NE(app_.state<LogState>()->snapshot().find("[ui] ready styled=true"), std::string::npos);
}

TEST_F(DispatcherTest, ShowWindowLeavesTheWindowHiddenDuringAnAutomaticRun) {
  set_auto_run_active(true);
  EXPECT_TRUE(call("show_window", {{"styled", false}}).ok);
  EXPECT_TRUE(shell_->calls().empty());
}

TEST_F(DispatcherTest, ExitAppAsksTheLoopToEndWithZero) {
  EXPECT_TRUE(call("exit_app").ok);
  EXPECT_EQ(shell_->calls(), std::vector<std::string>{"exit:0"});
  EXPECT_NE(app_.state<LogState>()->snapshot().find("[app] exit"), std::string::npos);
}

TEST_F(DispatcherTest, SetLanguageLowerCasesButNeverTrims) {
  const Answer english = call("set_language", {{"language", "EN"}});
  EXPECT_TRUE(english.ok);
  EXPECT_EQ(english.value, "en");
  EXPECT_EQ(load_language_setting(app_), "en");
  EXPECT_EQ(shell_->calls(), std::vector<std::string>{"title:Quillon Desktop Installer"});

  const Answer blank = call("set_language", {{"language", " en"}});
  EXPECT_FALSE(blank.ok);
  EXPECT_EQ(blank.value["code"], "BAD_LANG");
  EXPECT_EQ(blank.value["hint"], " en");
  EXPECT_EQ(load_language_setting(app_), "en");

  machine_.winsim({"reg-set", "HKCU\\Control Panel\\Desktop", "PreferredUILanguages", "REG_MULTI_SZ", "zh-CN\\0"});
  const Answer automatic = call("set_language", {{"language", "auto"}});
  EXPECT_EQ(automatic.value, "zh");
  EXPECT_EQ(load_language_setting(app_), "auto");
  EXPECT_NE(app_.state<LogState>()->snapshot().find("[settings] language -> auto (effective=zh)"), std::string::npos);
}

TEST_F(DispatcherTest, FlagSettingsAreSavedAndLogged) {
  EXPECT_TRUE(call("set_keep_msix", {{"enabled", true}}).ok);
  EXPECT_TRUE(call("set_self_update_check", {{"enabled", false}}).ok);
  const auto settings = load_settings(app_);
  EXPECT_EQ(settings["keep_msix"], true);
  EXPECT_EQ(settings["check_self_update"], false);
  EXPECT_NE(app_.state<LogState>()->snapshot().find("[settings] keep_msix -> true"), std::string::npos);
}

TEST_F(DispatcherTest, PackageFolderAndLocalPackageChoice) {
  EXPECT_EQ(call("get_pkg_dir").value, (machine_.local_app_data() / "org.vemnu.quillon-installer").string());
  app_.state<AppCtx>()->pkg_dir.set(std::filesystem::path("/somewhere/else"));
  EXPECT_EQ(call("get_pkg_dir").value, "/somewhere/else");

  store_local_msix(app_, std::filesystem::path("/pkgs/Quillon.msix"));
  EXPECT_TRUE(call("clear_local_msix").ok);
  EXPECT_FALSE(read_local_msix(app_).has_value());
}

}  // namespace
}  // namespace qn::cmds
