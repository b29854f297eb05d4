// The real executable started the way a user or another copy of the assistant starts it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/named_objects.hpp"
#include "support/process.hpp"
#include "support/sim_machine.hpp"

namespace qn {
namespace {

using namespace std::chrono_literals;

// Runs the built executable as child processes and judges them by exit code, console output, log
// file and a trace of their window calls. recipe() prepares the environment of each process,
// including the path of the trace file. All processes of a test append to that one file, so
// trace_of() picks lines by process id and calls() reduces them to names whose order can be
// compared. Tests that need two running copies start the first in the background and call
// wait_for_loop() before launching the next.
class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    machine_.enter();
    trace_ = machine_.root().parent_path() / "trace.jsonl";
  }

  // A delay of 0 leaves the close variable unset, so the trace shell gets no order to close the
  // window.
  test::ProcessRecipe recipe(std::vector<std::string> args, int close_after_ms = 0) const {
    test::ProcessRecipe s;
    s.argv = {QN_INSTALLER_EXE};
    s.argv.insert(s.argv.end(), args.begin(), args.end());
    s.env_set = machine_.env();
    s.env_set["QNSIM_SHELL_TRACE"] = trace_.string();
    if (close_after_ms > 0) s.env_set["QNSIM_SHELL_CLOSE_AFTER_MS"] = std::to_string(close_after_ms);
    // Removed so that a value inherited from the test's own environment cannot reach the child.
    s.env_unset = {"QNSIM_ELEVATED"};
    return s;
  }

  // Passes no close delay, so it suits starts that end by themselves: console commands, refusals
  // and a start that finds the name taken.
  test::ProcessResult run(std::vector<std::string> args) const { return test::run_process(recipe(std::move(args))); }

  // The trace lines of one process.
  std::vector<nlohmann::json> trace_of(int pid) const {
    // Reads the whole file anew on every call, which lets wait_for_loop() poll it. A file that
    // does not exist yet gives an empty list, since the stream then yields no lines.
    std::vector<nlohmann::json> lines;
    std::ifstream in(trace_);
    std::string line;
    while (std::getline(in, line)) {
      auto value = nlohmann::json::parse(line);
      if (value["pid"] == pid) lines.push_back(value);
    }
    return lines;
  }

  // The trace of a graphical start whose window the trace shell closes after that delay.
  std::vector<nlohmann::json> graphical_start_closed_after(int close_after_ms) const {
    test::BackgroundProcess first(recipe({}, close_after_ms));
    // The trace is read after the process has ended, so its last call, the close, is already in
    // it.
    EXPECT_EQ(first.wait(10s).exit_code, 0);
    return trace_of(first.pid());
  }
  inline static const std::vector<std::string> k_shown_then_closed = {"create_window", "run_event_loop", "set_icon",
                                                                      "set_title",     "show",           "close"};

  // An emit call carries its event name, as in "emit:auto-update-show", so that a wrong event
  // fails the comparison as well as a missing one.
  static std::vector<std::string> calls(const std::vector<nlohmann::json>& lines) {
    std::vector<std::string> names;
    for (const auto& line : lines) {
      std::string name = line["call"];
      if (name == "emit") name += ":" + line["event"].get<std::string>();
      names.push_back(name);
    }
    return names;
  }

  std::string log_text() const {
    return test::read_file(machine_.local_app_data() / "org.vemnu.quillon-installer" / "installer.log");
  }

  // Waits until the first instance's event loop runs (its guard is in place by then).
  void wait_for_loop(int pid) const {
    // 500 rounds of 10 ms give the process at least five seconds to reach its loop.
    for (int i = 0; i < 500; ++i) {
      for (const auto& line : trace_of(pid)) {
        if (line["call"] == "run_event_loop") return;
      }
      std::this_thread::sleep_for(10ms);
    }
    FAIL() << "the first instance never ran its event loop";
  }

  test::SimMachine machine_;
  std::filesystem::path trace_;
};

TEST_F(StartupTest, VersionAndHelpAnswerOnTheConsoleAndBuildNothing) {
  // The version request wins over --check, and below --help wins over --diagnose. Neither leaves a
  // data directory behind.
  auto version = run({"--check", "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "quillon-installer 1.9.1\n");
  EXPECT_EQ(version.err, "");

  auto help = run({"--help", "--diagnose"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Quillon Desktop Installer v1.9.1 (https://quillon.invalid)\n\nUsage:\n"));
  EXPECT_TRUE(help.out.ends_with("  10  Update available or Quillon not installed (--check mode)\n"));
  EXPECT_FALSE(std::filesystem::exists(machine_.local_app_data() / "org.vemnu.quillon-installer"));
}

TEST_F(StartupTest, VersionIsPrintedEvenWithClosedStandardDescriptors) {
  auto s = recipe({"-V"});
  // Replaces the command but keeps the prepared environment. The shell closes descriptors 0 and 2
  // before the program starts, so files it opens may receive those numbers; standard output stays
  // open to be checked.
  s.argv = {"/bin/sh", "-c", std::string(QN_INSTALLER_EXE) + " -V 0<&- 2>&-"};
  auto result = test::run_process(s);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "quillon-installer 1.9.1\n");
}

TEST_F(StartupTest, MissingCommandIsRefusedInBothOutputForms) {
  // --json without a command and --install without --silent meet the same refusal. Both forms go
  // to standard output, and the text form leaves standard error empty.
  auto json = run({"--json"});
  EXPECT_EQ(json.exit_code, 1);
  EXPECT_EQ(json.out,
            "{\"error\":{\"code\":\"BAD_ARGS\",\"hint\":\"Specify a command. Use --install with --silent\","
            "\"message\":\"Invalid arguments\"},\"exit_code\":1}\n");
  auto text = run({"--install"});
  EXPECT_EQ(text.exit_code, 1);
  EXPECT_EQ(text.out, "failed: [BAD_ARGS] Invalid arguments Specify a command. Use --install with --silent\n");
  EXPECT_EQ(text.err, "");
}

TEST_F(StartupTest, HeadlessRunLogsItsStartLineAndCreatesNoWindow) {
  // Makes the start line log lang=en. The graphical start below sets no language and logs lang=zh.
  machine_.winsim({"reg-set", "HKCU\\Control Panel\\Desktop", "PreferredUILanguages", "REG_MULTI_SZ", "en-US\\0"});
  auto result = run({"--install", "--silent", "--force-close", "--resume=install"});
  EXPECT_EQ(result.exit_code, 1);
  // --resume= belongs to the elevated copy of the wizard, not to a headless run.
  EXPECT_EQ(result.out, "failed: [BAD_ARGS] Invalid arguments See --help for accepted options\n");
  EXPECT_NE(log_text().find("[app] start, resume=None auto=false cli=Some(SilentInstall { force_close: true }) lang=en"),
            std::string::npos)
      << log_text();
  EXPECT_FALSE(std::filesystem::exists(trace_)) << "a headless run made a window call";
}

TEST_F(StartupTest, GraphicalStartShowsTheHiddenWindowOnceAfterTheFallbackDelay) {
  const auto lines = graphical_start_closed_after(1500);
  EXPECT_EQ(calls(lines), k_shown_then_closed);
  // Positions follow k_shown_then_closed: 0 is create_window, 3 set_title, 4 show and 5 close.
  EXPECT_EQ(lines[0]["visible"], false);
  EXPECT_EQ(lines[0]["width"], 940);
  EXPECT_EQ(lines[0]["min_width"], 720);
  EXPECT_EQ(lines[3]["title"], "Quillon 安装助手");
  // The window is created hidden, and no show call may come before 880 ms.
  EXPECT_GE(lines[4]["t_ms"].get<int>(), 880);
  EXPECT_NE(log_text().find("[app] start, resume=None auto=false cli=None lang=zh"), std::string::npos);
}

// The trace shell closes a window as a user would: only once it is shown, however short the
// delay (a hidden window stays open, as during a scheduled run's silent work).
TEST_F(StartupTest, TheTraceShellClosesOnlyAWindowThatWasShown) {
  // 100 ms is far shorter than the fallback delay before the show. If the window is shown at 900
  // ms, the close must come at 990 ms or later, so the delay has to count from the show and not
  // from the start.
  const auto lines = graphical_start_closed_after(100);
  ASSERT_EQ(calls(lines), k_shown_then_closed);
  EXPECT_GE(lines[5]["t_ms"].get<int>() - lines[4]["t_ms"].get<int>(), 90);
}

TEST_F(StartupTest, SecondStartHandsOverAndTheFirstComesToTheFront) {
  // The window must stay open through the one-second sleep and both later starts, or there would
  // be no first instance left to hand over to.
  test::BackgroundProcess first(recipe({}, 2500));
  wait_for_loop(first.pid());
  std::this_thread::sleep_for(1000ms);  // past the fallback, so the hand-over is what restores

  auto second = test::run_process(recipe({"--pkg-dir=/elsewhere"}));
  EXPECT_EQ(second.exit_code, 0);

  auto ignored = test::run_process(recipe({"--auto-update"}));
  EXPECT_EQ(ignored.exit_code, 0);

  EXPECT_EQ(first.wait(10s).exit_code, 0);
  // The two later starts together add one unminimize, show, set_focus and emit, so the window is
  // restored once and not twice.
  EXPECT_EQ(calls(trace_of(first.pid())),
            (std::vector<std::string>{"create_window", "run_event_loop", "set_icon", "set_title", "show", "unminimize",
                                      "show", "set_focus", "emit:auto-update-show", "close"}));
  // Neither second start made a window of its own.
  std::ifstream in(trace_);
  for (std::string line; std::getline(in, line);) EXPECT_EQ(nlohmann::json::parse(line)["pid"], first.pid()) << line;
}

TEST_F(StartupTest, AnElevatedCopyWithResumeRunsBesideTheWizard) {
  test::BackgroundProcess wizard(recipe({}, 2500));
  wait_for_loop(wizard.pid());
  // Closes after 500 ms against the wizard's 2500 ms, so the two copies overlap. A plain second
  // start would hand over and make no window; this one must create its own.
  test::BackgroundProcess elevated(recipe({"--resume=install"}, 500));
  EXPECT_EQ(elevated.wait(10s).exit_code, 0);
  const auto lines = trace_of(elevated.pid());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front()["call"], "create_window");
  EXPECT_NE(log_text().find("[app] start, resume=Some(\"install\") auto=false cli=None"), std::string::npos);
  EXPECT_EQ(wizard.wait(10s).exit_code, 0);
}

TEST_F(StartupTest, GraphicalStartWhileAHeadlessRunHoldsTheNameEndsWithoutAWindow) {
  // The test itself plays the headless run by owning the name. "held" has to stay alive until the
  // child has ended, and the outcome must be "created", which shows that nobody else had the name
  // before.
  auto held = platform::open_named_mutex("org.vemnu.quillon-installer-sim");
  ASSERT_TRUE(held && held->outcome == platform::MutexOutcome::created);
  auto result = run({});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(std::filesystem::exists(trace_));
  EXPECT_NE(log_text().find("[app] another run of the assistant is active"), std::string::npos);
}

}  // namespace
}  // namespace qn
