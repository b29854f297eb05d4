/*
 * Drives commands by name through dispatch_invoke on a simulated machine with a fake shell, and
 * checks the answers together with the traces left in settings, log, files and shell calls. The
 * fixture gives the App its log, context and download state, and call() turns the callback answer
 * into a return value. An answer has one of three shapes: a result with ok, a plain string when
 * the arguments are refused, or a record with a code when the command itself refuses. Second
 * starts go through on_second_instance instead and are judged by the shell calls alone.
 */
#include "cmds/dispatcher.hpp"
#include "cmds/second_start.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <future>

#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/ui_language.hpp"
#include "core/window_flags.hpp"
#include "download/download_state.hpp"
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
    // Language and window flags are set through free functions and not kept in app_, so an earlier
    // test in the same process could leave its values behind. They are put back before a test body
    // runs.
    store_ui_language(true);
    reset_window_flags_for_tests();
    app_.manage(std::make_shared<LogState>());
    app_.manage(std::make_shared<AppCtx>());
    app_.manage(download::make_download_state(nullptr));
    auto shell = std::make_unique<test::FakeShell>();
    // The unique_ptr is handed over to app_ on the next line, so the raw pointer is fetched before
    // the move and must not be used once the shell is gone.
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
    // This check does not end the call: a name that is not handled and so never answered would
    // wait out the five seconds and add a second failure.
    EXPECT_TRUE(handled) << command;
    if (future.wait_for(5s) != std::future_status::ready) {
      ADD_FAILURE() << command << " never answered";
      return {};
    }
    return future.get();
  }

  // Declared before app_ so that the machine is destroyed after it, as members go in reverse
  // order.
  test::SimMachine machine_;
  App app_;
  test::FakeShell* shell_ = nullptr;
};

// Names match exactly: a capital, a trailing space and an empty name are all left unhandled. FAIL
// inside the callback catches a dispatcher that returns false yet still answers.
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

// For days, 256 and -1 are integers outside 0 to 255 and give invalid value, while 1.5 is not an
// integer and gives invalid type. With mode missing and days holding a string, mode is named,
// since it comes first in the command's keys.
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
    // Refused arguments come back as a plain string and a command's own error as a record, so a
    // failed answer holding a string is the sign that the body was not reached.
    if (c.rejection.empty()) {
      // Past the argument check: the body answers, with its result or a command error record.
      EXPECT_FALSE(!answer.ok && answer.value.is_string()) << c.command << " " << c.args.dump() << ": " << answer.value.dump();
    } else {
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.value, c.rejection) << c.command << " " << c.args.dump();
    }
  }
}

// Zero fits the 0 to 255 range of days, so the argument check lets it through and the body refuses
// it with a record. Comparing the dump pins the field order as well: code, hint, message.
TEST_F(DispatcherTest, SetAutoUpdateWithDaysZeroReachesTheBodyAndIsABadInterval) {
  const Answer answer = call("set_auto_update", {{"mode", "auto"}, {"days", 0}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value.dump(), R"({"code":"BAD_INTERVAL","hint":"1 / 3 / 7","message":"Invalid check interval"})");
}

// Reading the action empties the slot, so a second caller gets null and cannot resume the same
// action again.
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

// The request still answers ok; only the show is withheld. The flag is not part of app_, so the
// next fixture's constructor has to reset it.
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

  // The leading space is kept, so the value matches no language. The hint returns it as sent, and
  // the saved choice stays en.
  const Answer blank = call("set_language", {{"language", " en"}});
  EXPECT_FALSE(blank.ok);
  EXPECT_EQ(blank.value["code"], "BAD_LANG");
  EXPECT_EQ(blank.value["hint"], " en");
  EXPECT_EQ(load_language_setting(app_), "en");

  // The word auto is what gets saved, while the answer carries the language it resolves to, here
  // zh from the preferred zh-CN, which must be in the simulated registry before the call.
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

TEST_F(DispatcherTest, AppInfoAnswersItsRecordInOrder) {
  // Saved values of the wrong type do not fail the command: keep_msix as "yes" is answered as
  // false, and check_self_update as 5 is answered as true.
  ASSERT_TRUE(update_settings(app_, [](json& settings) {
    settings["keep_msix"] = "yes";
    settings["check_self_update"] = 5;
    settings["language"] = "en";
  }));
  // The first --resume-update wins even though its value is empty, so resume_update is an empty
  // string and neither 1.2 nor null.
  app_.set_args({"--resume-update=", "--resume-update=1.2", "--no-update-check"});
  const Answer info = call("app_info");
  ASSERT_TRUE(info.ok);
  std::vector<std::string> keys;
  // ordered_json iterates in insertion order, so comparing the key list also checks the order of
  // the record's fields.
  for (const auto& [key, value] : info.value.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"os", "resume_first_install", "resume_update", "registered_version",
                                            "version", "arch", "admin", "cross_account_admin", "auto_update_running",
                                            "check_self_update", "skip_check", "update_rolled_back", "keep_msix",
                                            "language", "effective_lang", "local_msix", "pending"}));
  EXPECT_TRUE(info.value["os"].get<std::string>().starts_with("Windows")) << info.value["os"];
  EXPECT_EQ(info.value["resume_first_install"], false);
  EXPECT_EQ(info.value["resume_update"], "");
  EXPECT_TRUE(info.value["registered_version"].is_null());
  EXPECT_EQ(info.value["version"], "1.9.1");
  EXPECT_EQ(info.value["check_self_update"], true);
  EXPECT_EQ(info.value["skip_check"], true);
  EXPECT_EQ(info.value["update_rolled_back"], false);
  EXPECT_EQ(info.value["keep_msix"], false);
  EXPECT_EQ(info.value["language"], "en");
  EXPECT_EQ(info.value["effective_lang"], "en");
  EXPECT_TRUE(info.value["local_msix"].is_null());
  EXPECT_TRUE(info.value["pending"].is_null());
  // The saved choice now picks every text of the process.
  EXPECT_EQ(call("set_auto_update", {{"mode", "auto"}, {"days", 0}}).value["message"], "Invalid check interval");
}

// Ownership is checked before the architecture: mips answers BUSY while a cached file is the
// chosen package, and BAD_ARCH only after clear_local_msix.
TEST_F(DispatcherTest, DiscardPackageRemovesTheCacheOnlyWhenNothingElseOwnsIt) {
  const std::filesystem::path dir = call("get_pkg_dir").value.get<std::string>();
  std::filesystem::create_directories(dir);
  const std::vector<std::string> names = {"Quillon-x64.msix", "Quillon-x64.etag", "Quillon-x64.sha256",
                                          "Quillon-x64.part", "Quillon-x64.part.etag", "Quillon-x64.segments.json",
                                          "Quillon-arm64.msix"};
  for (const auto& name : names) std::ofstream(dir / name) << "x";
  auto* state = download::get_download_state(app_);

  state->busy = true;
  EXPECT_EQ(call("discard_package", {{"arch", "x64"}}).value["code"], "BUSY");
  state->busy = false;
  store_local_msix(app_, dir / "Quillon-x64.msix");
  // mode is not a key of this command and is ignored. The refusal comes from the package chosen
  // just above, and it carries the same BUSY code as the busy flag does.
  const Answer chosen = call("discard_package", {{"arch", "x64"}, {"mode", "download"}});
  EXPECT_EQ(chosen.value["code"], "BUSY");
  EXPECT_EQ(chosen.value["message"], "A download is currently in progress");
  EXPECT_EQ(call("discard_package", {{"arch", "mips"}}).value["code"], "BUSY");
  for (const auto& name : names) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;

  EXPECT_TRUE(call("clear_local_msix").ok);
  EXPECT_EQ(call("discard_package", {{"arch", "mips"}}).value["code"], "BAD_ARCH");
  EXPECT_TRUE(call("discard_package", {{"arch", "x64"}}).ok);
  // A name may exist only if it starts with Quillon-arm64, so this one comparison checks that the
  // six x64 files are gone and that the arm64 package stays.
  for (const auto& name : names) EXPECT_EQ(std::filesystem::exists(dir / name), name.starts_with("Quillon-arm64")) << name;
  EXPECT_NE(app_.state<LogState>()->snapshot().find("[download] local package discarded"), std::string::npos);

  // A folder under a cache name stops the removal before anything of its group goes.
  std::ofstream(dir / "Quillon-arm64.etag") << "x";
  std::filesystem::create_directory(dir / "Quillon-arm64.sha256");
  EXPECT_EQ(call("discard_package", {{"arch", "arm64"}}).value["code"], "BAD_PATH");
  EXPECT_TRUE(std::filesystem::exists(dir / "Quillon-arm64.msix"));
  EXPECT_TRUE(std::filesystem::exists(dir / "Quillon-arm64.etag"));
}

TEST_F(DispatcherTest, PauseDownloadSetsItsFlagsWhetherOrNotADownloadRuns) {
  const Answer paused = call("pause_download");
  EXPECT_TRUE(paused.ok);
  EXPECT_TRUE(paused.value.is_null());
  auto* state = download::get_download_state(app_);
  EXPECT_TRUE(state->pause);
  EXPECT_TRUE(state->cancel);
}

// The first call lacks both removeData and the rights, and the argument text is what comes back.
// With removeData supplied, the same command gets as far as NEED_ELEVATION.
TEST_F(DispatcherTest, PreChecksComeAfterTheArgumentsAndBeforeAnyWork) {
  EXPECT_EQ(call("uninstall_package_cmd").value,
            "invalid args `removeData` for command `uninstall_package_cmd`: command uninstall_package_cmd missing "
            "required key removeData");
  const Answer rights = call("uninstall_package_cmd", {{"removeData", false}});
  EXPECT_EQ(rights.value.dump(),
            R"({"code":"NEED_ELEVATION","hint":"Click Continue to grant elevation and resume automatically.",)"
            R"("message":"Administrator privileges required"})");

  const Answer action = call("restart_elevated_cmd", {{"action", "Install"}});
  EXPECT_EQ(action.value["code"], "BAD_ACTION");
  EXPECT_EQ(action.value["hint"], "Install");
  // The missing log line shows that the unknown action was refused before the elevation step
  // logged anything.
  EXPECT_EQ(app_.state<LogState>()->snapshot().find("[elevate]"), std::string::npos);

  // Only a plain download honours the architecture, and an unknown one claims nothing.
  const Answer arch = call("start_download", {{"mode", "download"}, {"arch", "mips"}});
  EXPECT_EQ(arch.value["code"], "BAD_ARCH");
  EXPECT_FALSE(download::get_download_state(app_)->busy);
  // Null covers both an absent pending entry and an explicit null, as operator[] yields null for a
  // missing key.
  EXPECT_TRUE(load_settings(app_)["pending"].is_null());
}

TEST_F(DispatcherTest, ASecondStartShowsTheWindowUnlessItAsksForAnAction) {
  for (const char* action : {"-s", "--check", "--silent", "--diagnose", "--auto-update", "--download-only",
                             "--export-offline"}) {
    // The action follows --pkg-dir here, so it has to be recognised in a later position than the
    // first.
    on_second_instance(app_, {"--pkg-dir=/x", action}, "/");
  }
  EXPECT_TRUE(shell_->calls().empty());
  // Matched exactly: another spelling is a plain second start.
  on_second_instance(app_, {"--CHECK"}, "/");
  // An added value makes this a different argument from --check, so together with --CHECK two show
  // events are expected.
  on_second_instance(app_, {"--check=yes"}, "/");
  const auto calls = shell_->calls();
  EXPECT_EQ(std::ranges::count(calls, "emit:auto-update-show:{}"), 2);
}

}  // namespace
}  // namespace qn::cmds
