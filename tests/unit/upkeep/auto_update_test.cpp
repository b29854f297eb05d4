/*
 * Drives one scheduled update run through run_auto_update_with, with stubs in place of the
 * network, the installer, the clock and process exit. A fixture supplies services in which an
 * update succeeds. Each test replaces the few it cares about, runs once, and then reads the
 * effects back from four places: the counters in the trace, the log text, the stored history and
 * the calls recorded by the fake shell. A table covers the outcomes, and single tests cover
 * interruption, exit and toast details. Window flags, the active-run flag and the interface
 * language live outside the fixture object, so tests set or restore them explicitly.
 */
#include "upkeep/auto_update.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/settings_store.hpp"
#include "platform/ascii_case.hpp"
#include "support/fake_shell.hpp"
#include "unit/upkeep/upkeep_fixture.hpp"
#include "upkeep/update_toast.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;

// What one run did, as the services saw it.
struct Trace {
  // Counts calls of the one-second sleep stub, so it reads as seconds waited although no real time
  // passes.
  int sleeps = 0;
  int invalidations = 0;
  int downloads = 0;
  int installs = 0;
  int task_deletions = 0;
  int exits = 0;
  std::vector<std::string> toast_scripts;
};

// The installed flag follows from whether a version is given, so the two cannot disagree.
// has_update is passed separately, which lets a row claim an update that the versions do not
// support.
install::UpdateStatus status_of(std::optional<std::string> installed, std::optional<std::string> latest, bool has_update,
                       bool confirmed = true) {
  install::UpdateStatus status;
  status.installed = installed.has_value();
  status.installed_version = std::move(installed);
  status.latest_version = std::move(latest);
  status.has_update = has_update;
  status.remote_confirmed = confirmed;
  return status;
}

CmdError error_of(std::string code) { return new_cmd_error(code, "failed", ""); }

// Stubs reach into the trace and the app from free lambdas in the row table, which is why those
// members are made public here.
class AutoUpdateRun : public test::UpkeepFixture {
 public:
  // The rows of the outcome table arrange the machine through these.
  using SettingsFixture::app;
  using SettingsFixture::ctx;
  using SettingsFixture::data_dir;
  using SettingsFixture::write_settings;
  using UpkeepFixture::downloads;
  Trace trace;

 protected:
  AutoUpdateRun() {
    auto owned = std::make_unique<test::FakeShell>();
    // The raw pointer is taken before ownership moves to the app, because owned is null
    // afterwards.
    shell = owned.get();
    app.attach_shell(std::move(owned));
    // A run starts out marked as active. The table test checks that the mark is gone when the run
    // returns, whichever way it ended.
    set_auto_run_active(true);
  }

  // An older app registered, a newer one confirmed, and every step succeeding.
  AutoUpdateServices services() {
    // Several stubs capture this, so the returned services must not outlive the fixture. A test
    // that replaces a counting stub also loses its counter unless the replacement increments it.
    AutoUpdateServices s;
    s.registered_version = [] { return Result<std::optional<std::string>>(std::string("26.0.0.0")); };
    s.check_update = [](const std::optional<std::string>&) -> Result<install::UpdateStatus> {
      return status_of("26.0.0.0", "26.1.0.0", true);
    };
    s.invalidate_source_caches = [this] { ++trace.invalidations; };
    s.check_sideload_policy = [] { return Result<void>(); };
    // The package folder is the data folder, which is also the directory written into the pending
    // records of the table.
    s.resolve_pkg_dir = [this] { return Result<fs::path>(data_dir()); };
    s.has_enough_space = [](const fs::path&) { return true; };
    s.download_package = [this] {
      ++trace.downloads;
      return Result<void>();
    };
    s.count_running_app = [] { return install::RunningState::not_running; };
    // Echoes the version it was asked for, which the run needs to accept the install as confirmed.
    // The false says the version was not registered already; a row below turns it to true and gets
    // Current instead of Installed.
    s.install_update = [this](const std::string& newest) {
      ++trace.installs;
      return Result<install::FlowResult>(install::FlowResult{newest, false});
    };
    s.delete_update_task = [this] {
      ++trace.task_deletions;
      return Result<void>();
    };
    s.run_toast_script = [this](const std::string& script) {
      trace.toast_scripts.push_back(script);
      return Result<void>();
    };
    s.sleep_one_second = [this] { ++trace.sleeps; };
    s.end_process = [this] { ++trace.exits; };
    return s;
  }

  // Yields JSON null when no history exists, which is how the mode-off test recognises that
  // nothing was recorded.
  nlohmann::json last_history() {
    auto history = load_settings(app).value("history", nlohmann::json::array());
    return history.empty() ? nlohmann::json() : history[0];
  }
  bool window_shown_for_update() const {
    const auto calls = shell->calls();
    return std::find(calls.begin(), calls.end(), "show") != calls.end();
  }
  // Returns the last line that is not blank, cut to begin at "[auto]" so that whatever prefix the
  // log writer adds does not matter. For "x [auto] a", newline, "y [auto] b", newline, it gives
  // "[auto] b". A line without the tag comes back whole.
  std::string last_log_line() {
    const std::string text = log_text();
    const auto end = text.find_last_not_of('\n');
    const auto start = text.rfind('\n', end);
    // For a log of one line, start is npos and end - start wraps around to end + 1, which is
    // exactly the line's length. Otherwise end - start counts the characters after the newline up
    // to and including end.
    const std::string line = text.substr(start == std::string::npos ? 0 : start + 1, end - start);
    const auto body = line.find("[auto]");
    return body == std::string::npos ? line : line.substr(body);
  }

  // Owned by the app. The table test attaches a new shell for each row and must repoint this, or
  // it would read the calls of a shell that was replaced.
  test::FakeShell* shell = nullptr;
};

// One outcome: how to bend the working services, and what must follow. The summary is the last log
// line without its tag, and the history status is derived from it too. A true window means the run
// shows the window and the process stays; false means the process ends. Sleeps are the seconds
// waited in all.
struct Row {
  const char* name;
  std::string mode;
  std::function<void(AutoUpdateServices&, AutoUpdateRun&)> arrange;
  std::string summary;
  bool window;
  int sleeps = 0;
};

using Services = AutoUpdateServices;
using Fixture = AutoUpdateRun;

// Built once and shared, so arrange functions keep no state of their own and act only on the
// services and fixture handed to them.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"notify finds an update", "notify", [](Services&, Fixture&) {}, R"(Available version=Some("26.1.0.0"))", true},
      {"not installed", "auto",
       [](Services& s, Fixture&) {
         s.registered_version = [] { return Result<std::optional<std::string>>(std::nullopt); };
         s.check_update = [](const std::optional<std::string>&) -> Result<install::UpdateStatus> {
           return status_of(std::nullopt, "26.1.0.0", false);
         };
       },
       "Absent version=None", false},
      {"unconfirmed twice", "auto",
       [](Services& s, Fixture&) {
         // Both checks come back unconfirmed, so the run waits five seconds between them and then
         // gives up as Unknown without a window.
         s.check_update = [](const std::optional<std::string>&) -> Result<install::UpdateStatus> {
           return status_of("26.0.0.0", std::nullopt, false, false);
         };
       },
       "Unknown version=None", false, 5},
      {"versions not in order", "auto",
       [](Services& s, Fixture&) {
         // The status claims an update although both versions are the same text. The run does not
         // rely on the flag alone and ends as Unknown.
         s.check_update = [](const std::optional<std::string>&) -> Result<install::UpdateStatus> {
           return status_of("1.2.0", "1.2.0", true);
         };
       },
       R"(Unknown version=Some("1.2.0"))", false},
      {"current", "auto",
       [](Services& s, Fixture&) {
         s.check_update = [](const std::optional<std::string>&) -> Result<install::UpdateStatus> {
           return status_of("26.1.0.0", "26.1.0.0", false);
         };
       },
       R"(Current version=Some("26.1.0.0"))", false},
      {"registration unreadable", "auto",
       [](Services& s, Fixture&) {
         // Fails before any status is known, hence no version in the summary. Unlike a failing
         // status check, this one ends the process without a window.
         s.registered_version = [] { return Result<std::optional<std::string>>(std::unexpected(error_of("REGISTRATION_UNKNOWN"))); };
       },
       R"(Failed("REGISTRATION_UNKNOWN") version=None)", false},
      {"status fails", "auto",
       [](Services& s, Fixture&) {
         // No version is recorded here either, because the newest one would have come from this
         // very call.
         s.check_update = [](const std::optional<std::string>&) -> Result<install::UpdateStatus> {
           return std::unexpected(error_of("NO_PACKAGE"));
         };
       },
       R"(Failed("NO_PACKAGE") version=None)", true},
      {"network fails twice", "auto",
       [](Services& s, Fixture& f) {
         // The retry waits thirty seconds and happens once. A second network error ends the run
         // quietly, while other download errors such as BUSY are not waited for and bring up the
         // window.
         s.download_package = [&f] {
           ++f.trace.downloads;
           return Result<void>(std::unexpected(error_of("NETWORK_ERROR")));
         };
       },
       R"(Failed("NETWORK_ERROR") version=Some("26.1.0.0"))", false, 30},
      {"network fails once", "auto",
       [](Services& s, Fixture& f) {
         s.download_package = [&f] {
           // The counter is incremented before the comparison, so call one fails and call two
           // succeeds. The thirty seconds of waiting are still spent, but the outcome is
           // Installed.
           return ++f.trace.downloads == 1 ? Result<void>(std::unexpected(error_of("NETWORK_ERROR"))) : Result<void>();
         };
       },
       R"(Installed version=Some("26.1.0.0"))", false, 30},
      {"download refused", "auto",
       [](Services& s, Fixture&) { s.download_package = [] { return Result<void>(std::unexpected(error_of("BUSY"))); }; },
       R"(Failed("BUSY") version=Some("26.1.0.0"))", true},
      {"app running", "auto", [](Services& s, Fixture&) { s.count_running_app = [] { return install::RunningState::running; }; },
       R"(Deferred("QUILLON_RUNNING") version=Some("26.1.0.0"))", true},
      {"process state unknown", "auto",
       [](Services& s, Fixture&) { s.count_running_app = [] { return install::RunningState::undetermined; }; },
       R"(Deferred("PROCESS_UNKNOWN") version=Some("26.1.0.0"))", true},
      {"disk full", "auto", [](Services& s, Fixture&) { s.has_enough_space = [](const fs::path&) { return false; }; },
       R"(Deferred("DISK_SPACE") version=Some("26.1.0.0"))", true},
      {"package folder short of space", "auto",
       [](Services& s, Fixture&) {
         // A lack of space reported while finding the folder is Deferred, the same as when the
         // space check itself says no. Other rows show error codes ending as Failed, so this code
         // is treated specially.
         s.resolve_pkg_dir = [] { return Result<fs::path>(std::unexpected(error_of("DISK_SPACE"))); };
       },
       R"(Deferred("DISK_SPACE") version=Some("26.1.0.0"))", true},
      {"sideloading blocked", "auto",
       [](Services& s, Fixture&) { s.check_sideload_policy = [] { return Result<void>(std::unexpected(error_of("SIDELOAD_BLOCKED"))); }; },
       R"(Failed("SIDELOAD_BLOCKED") version=Some("26.1.0.0"))", true},
      {"registration changed under the flow", "auto",
       [](Services& s, Fixture&) {
         // This one install error is turned into Deferred with a code of its own and no window.
         // The next install error in the table keeps its code and is reported as Failed.
         s.install_update = [](const std::string&) { return Result<install::FlowResult>(std::unexpected(error_of("0x80073D06"))); };
       },
       R"(Deferred("REGISTRATION_CHANGED") version=Some("26.1.0.0"))", false},
      {"app started before the install", "auto",
       [](Services& s, Fixture&) {
         // The app may start between the process check and the install. The outcome then equals
         // the one for an app found running earlier.
         s.install_update = [](const std::string&) { return Result<install::FlowResult>(std::unexpected(error_of("QUILLON_RUNNING"))); };
       },
       R"(Deferred("QUILLON_RUNNING") version=Some("26.1.0.0"))", true},
      {"install fails", "auto",
       [](Services& s, Fixture&) {
         s.install_update = [](const std::string&) { return Result<install::FlowResult>(std::unexpected(error_of("0x80073CF3"))); };
       },
       R"(Failed("0x80073CF3") version=Some("26.1.0.0"))", true},
      {"install reports another version", "auto",
       [](Services& s, Fixture&) {
         s.install_update = [](const std::string&) { return Result<install::FlowResult>(install::FlowResult{"26.0.9.0", false}); };
       },
       R"(Failed("INSTALL_UNCONFIRMED") version=Some("26.1.0.0"))", true},
      {"already registered", "auto",
       [](Services& s, Fixture&) {
         // The true flag marks the version as registered before the flow did anything. It counts
         // as Current, so no toast is shown for it.
         s.install_update = [](const std::string& v) { return Result<install::FlowResult>(install::FlowResult{v, true}); };
       },
       R"(Current version=Some("26.1.0.0"))", false},
      {"installed", "auto", [](Services&, Fixture&) {}, R"(Installed version=Some("26.1.0.0"))", false},
      {"local package chosen", "auto",
       [](Services&, Fixture& f) { f.ctx->local_msix.set(f.downloads() / "Quillon-x64.msix"); },
       R"(Deferred("PENDING_TASK") version=Some("26.1.0.0"))", false},
      {"pending for this architecture", "auto",
       [](Services&, Fixture& f) {
         // A pending x64 record holds back the x64 run even though its mode is quick rather than a
         // download.
         f.write_settings(nlohmann::json{{"auto_update", "auto"},
                                         {"pending", {{"arch", "x64"}, {"mode", "quick"}, {"phase", "install"},
                                                      {"directory", f.data_dir().string()}, {"time", 1}}}}
                              .dump());
       },
       R"(Deferred("PENDING_TASK") version=Some("26.1.0.0"))", false},
      {"pending for the other architecture", "auto",
       [](Services&, Fixture& f) {
         // Differs from the row above only in the architecture, and that is enough for the update
         // to go through.
         f.write_settings(nlohmann::json{{"auto_update", "auto"},
                                         {"pending", {{"arch", "arm64"}, {"mode", "quick"}, {"phase", "install"},
                                                      {"directory", f.data_dir().string()}, {"time", 1}}}}
                              .dump());
       },
       R"(Installed version=Some("26.1.0.0"))", false},
      {"mode turned off during the retry wait", "auto",
       [](Services& s, Fixture& f) {
         // The download always fails, so the run enters the retry wait, and the stub below changes
         // the setting in its third second.
         s.download_package = [] { return Result<void>(std::unexpected(error_of("NETWORK_ERROR"))); };
         s.sleep_one_second = [&f] {
           // The setting is read again during the wait: the run stops after 3 of the 30 seconds
           // instead of finishing the wait and retrying.
           if (++f.trace.sleeps == 3) (void)update_settings(f.app, [](nlohmann::json& v) { v["auto_update"] = "off"; });
         };
       },
       R"(Deferred("INTERRUPTED") version=Some("26.1.0.0"))", false, 3},
  };
  return table;
}

TEST_F(AutoUpdateRun, EveryOutcomeRowRecordsLogsAndShowsOrEndsAsItsTableSays) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    // Rows share one fixture, so the previous row's settings and history have to go before this
    // row's mode is written.
    fs::remove_all(data_dir());
    write_settings(nlohmann::json{{"auto_update", row.mode}}.dump());
    // The row that chooses a local package leaves the choice in the shared context, where it would
    // defer each later row.
    ctx->local_msix.set(std::nullopt);
    reset_window_flags_for_tests();
    set_auto_run_active(true);
    trace = {};
    // A new shell and a new log state start empty. Without them a "show" or a log line from an
    // earlier row could satisfy the checks of this one.
    auto owned = std::make_unique<test::FakeShell>();
    shell = owned.get();
    app.attach_shell(std::move(owned));
    app.manage(std::make_shared<LogState>());

    AutoUpdateServices s = services();
    // Applied after the defaults, so a row names only what differs. It may also rewrite the
    // settings file, which is why the mode is written earlier.
    row.arrange(s, *this);
    run_auto_update_with(app, s);

    EXPECT_EQ(last_log_line(), "[auto] " + row.summary);
    EXPECT_NE(log_text().find("[auto] triggered, mode=" + row.mode), std::string::npos);
    EXPECT_EQ(window_shown_for_update(), row.window);
    // Showing the window and ending the process exclude each other, and one of the two has to
    // happen.
    EXPECT_EQ(trace.exits, row.window ? 0 : 1);
    EXPECT_FALSE(auto_run_active());
    EXPECT_EQ(trace.sleeps, row.sleeps);
    // Only a real install earns a toast. Current also means the newest version is present, but
    // nothing was changed in the background.
    const bool installed = row.summary.starts_with("Installed");
    EXPECT_EQ(trace.toast_scripts.size(), installed ? 1u : 0u);
    const auto entry = last_history();
    EXPECT_EQ(entry["source"], "scheduled");
    // Derives the status from the summary: Failed("BUSY") version=... is cut at the space, then at
    // the parenthesis, and lowered to "failed". An outcome without a code has no parenthesis, so
    // the whole word is kept.
    const std::string display = row.summary.substr(0, row.summary.find(' '));
    EXPECT_EQ(entry["status"], [&] {
      return platform::ascii_lower(display.substr(0, display.find('(')));
    }());
  }
}

TEST_F(AutoUpdateRun, TheUnconfirmedRecheckDropsTheCachesOnceAndRecordsTheCode) {
  AutoUpdateServices s = services();
  int checks = 0;
  s.check_update = [&checks](const std::optional<std::string>&) -> Result<install::UpdateStatus> {
    ++checks;
    return status_of("26.0.0.0", std::nullopt, false, false);
  };
  write_settings(R"({"auto_update":"auto"})");
  run_auto_update_with(app, s);
  EXPECT_EQ(checks, 2);
  // The caches are dropped once, for the recheck. Otherwise the second check could be answered
  // from what the first one left behind.
  EXPECT_EQ(trace.invalidations, 1);
  EXPECT_EQ(last_history()["code"], "UNCONFIRMED");
  EXPECT_TRUE(last_history()["version"].is_null());
}

TEST_F(AutoUpdateRun, AWindowShownDuringTheRecheckDefersAndOnlyAnnouncesTheShow) {
  AutoUpdateServices s = services();
  s.check_update = [](const std::optional<std::string>&) -> Result<install::UpdateStatus> {
    return status_of("26.0.0.0", std::nullopt, false, false);
  };
  s.sleep_one_second = [this] {
    // Simulates a window request in the second of the five seconds of waiting. The run notices it,
    // defers, and must not end the process now that a window is up.
    if (++trace.sleeps == 2) show_window_for_update(app);
  };
  write_settings(R"({"auto_update":"auto"})");
  run_auto_update_with(app, s);
  EXPECT_EQ(last_log_line(), "[auto] Deferred(\"INTERRUPTED\") version=None");
  EXPECT_EQ(trace.exits, 0);
  const auto calls = shell->calls();
  // The hook asks for the window once, and the event is expected twice in total, so the count is
  // fixed exactly rather than merely tested for presence.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "emit:auto-update-show:{}"), 2);
}

TEST_F(AutoUpdateRun, ModeOffDeletesTheTaskWritesNoHistoryAndEnds) {
  // The capital letter matters: "Auto" is not accepted as "auto" and the run logs mode=off, so an
  // unrecognised value never leads to an update.
  write_settings(R"({"auto_update":"Auto"})");
  AutoUpdateServices s = services();
  // The deletion fails on purpose. The error is only logged, and the run still reports itself
  // disabled and ends.
  s.delete_update_task = [this] {
    ++trace.task_deletions;
    return Result<void>(std::unexpected(error_of("TASK_FAILED")));
  };
  run_auto_update_with(app, s);
  EXPECT_EQ(trace.task_deletions, 1);
  EXPECT_NE(log_text().find("[auto] triggered, mode=off"), std::string::npos);
  EXPECT_NE(log_text().find("[auto] task cleanup failed: [TASK_FAILED] failed"), std::string::npos);
  EXPECT_EQ(last_log_line(), "[auto] disabled");
  EXPECT_TRUE(last_history().is_null());
  EXPECT_EQ(trace.exits, 1);
  // Neither a window nor an event may reach the shell when updating is turned off.
  EXPECT_TRUE(shell->calls().empty());
}

// Once the run has decided to end the process, a second start's show comes too late and must
// not put a window up under a process that is going away.
TEST_F(AutoUpdateRun, AShowAfterTheExitDecisionIsIgnored) {
  write_settings(R"({"auto_update":"auto"})");
  AutoUpdateServices s = services();
  // Unlike a real exit this stub returns, which allows both ways of showing the window to be tried
  // after the decision. Any reaction would be recorded by the shell.
  s.end_process = [this] {
    ++trace.exits;
    show_window_for_update(app);
    show_main_window(app);
  };
  run_auto_update_with(app, s);
  EXPECT_EQ(trace.exits, 1);
  EXPECT_TRUE(shell->calls().empty());
}

TEST_F(AutoUpdateRun, TheToastCarriesTheTitleAndBodyOfTheLanguageWithApostrophesDoubled) {
  write_settings(R"({"auto_update":"auto"})");
  AutoUpdateServices s = services();
  s.install_update = [](const std::string&) { return Result<install::FlowResult>(install::FlowResult{"26.1.0.0", false}); };
  s.check_update = [](const std::optional<std::string>&) -> Result<install::UpdateStatus> {
    return status_of("26.0.0.0", "26.1.0.0", true);
  };
  run_auto_update_with(app, s);
  // Stops the test here if no toast was sent, since the next lines index the first script.
  ASSERT_EQ(trace.toast_scripts.size(), 1u);
  EXPECT_EQ(trace.toast_scripts[0], update_toast_script(update_toast_document(std::string("26.1.0.0"))));
  EXPECT_NE(trace.toast_scripts[0].find("<text>Quillon Updated Automatically</text><text>Silently updated to official "
                                        "release v26.1.0.0 in the background.</text>"),
            std::string::npos);
  // The document sits inside a single-quoted PowerShell string, where an apostrophe is written
  // twice. A single one would end the string early.
  EXPECT_NE(update_toast_script("<text>it's</text>").find("LoadXml('<text>it''s</text>')"), std::string::npos);
  // Switches the texts to Chinese. With no version given, the body uses a wording that leaves the
  // version out.
  store_ui_language(false);
  EXPECT_EQ(update_toast_document(std::nullopt),
            "<toast><visual><binding template=\"ToastGeneric\"><text>Quillon 已自动更新</text><text>已在后台静默升级至官方最新"
            "版本。</text></binding></visual><audio silent=\"true\"/></toast>");
  // The language is not part of the fixture, so it is set back to English for the tests that
  // follow.
  store_ui_language(true);
}

TEST_F(AutoUpdateRun, ATaskThatCannotShowItsToastOnlyLogsIt) {
  write_settings(R"({"auto_update":"auto"})");
  AutoUpdateServices s = services();
  s.run_toast_script = [](const std::string&) { return Result<void>(std::unexpected(error_of("PS_FAILED"))); };
  run_auto_update_with(app, s);
  EXPECT_NE(log_text().find("[auto] toast skipped: [PS_FAILED] failed"), std::string::npos);
  // The summary is still the last line and still says Installed: a failed toast does not change
  // the outcome of a finished install.
  EXPECT_EQ(last_log_line(), R"([auto] Installed version=Some("26.1.0.0"))");
}

}  // namespace
}  // namespace qn::upkeep
