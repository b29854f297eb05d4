/*
 * Tests launching the app and confirming that its process appeared. The first test feeds
 * confirm_app_process scripted scan results and needs no machine. The fixture tests run
 * launch_served_app against a simulated Windows machine, then look at the returned error, the
 * journal of started programs, the process list and the log.
 */
#include "cmds/app_launch.hpp"

#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "support/saved_process_state.hpp"
#include "unit/cmds/shell_fixture.hpp"

namespace qn::cmds {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Short timings for cases that are expected to run out: 400 ms in total, with 20 ms between scans.
constexpr LaunchTimings k_quick{std::chrono::milliseconds(400), std::chrono::milliseconds(20)};

struct ScanCase {
  std::string name;
  std::vector<bool> hits;  // the scans' answers in turn; later scans miss
  bool confirmed;
  std::size_t scans;       // how many scans ran, when confirmed
};

TEST(ConfirmAppProcess, TwoHitsInARowConfirm) {
  // In the flicker case the hit of scan 1 is cancelled by the miss of scan 2. Scans 3 and 4 are
  // the first two hits in a row, so confirmation takes four scans.
  const std::vector<ScanCase> cases = {
      {"at once", {true, true}, true, 2},
      {"after a miss", {false, true, true}, true, 3},
      {"a flicker is no confirmation", {true, false, true, true}, true, 4},
      {"never twice in a row", {true, false, true, false, true, false}, false, 0},
      {"never found", {}, false, 0},
  };
  for (const auto& c : cases) {
    std::size_t scans = 0;
    const bool confirmed = confirm_app_process(
        [&] {
          // The bounds check makes scans beyond the listed answers count as misses, so an empty
          // list never hits.
          const bool hit = scans < c.hits.size() && c.hits[scans];
          ++scans;
          return hit;
        },
        k_quick);
    EXPECT_EQ(confirmed, c.confirmed) << c.name;
    // Without confirmation the number of scans depends on timing, so just the upper limit below
    // applies: 400 / 20 = 20 intervals, plus the first scan, gives 21.
    if (c.confirmed) {
      EXPECT_EQ(scans, c.scans) << c.name;
    }
    // The scans stop before the deadline: at most one per interval.
    EXPECT_LE(scans, 21u) << c.name;
  }
}

class AppLaunchTest : public test::ShellCommandsFixture {
 protected:
  // Registration is left to each test, because some need a machine on which the app is absent.
  void register_app() { machine.winsim({"appx-register", "Ostrel.Pavik_1.2.3.0_x64__7h3mwtk5r9fe1"}); }

  std::vector<nlohmann::json> app_processes() {
    std::vector<nlohmann::json> found;
    // The process file must exist: a missing one reads as empty text, which the JSON parser
    // rejects with an exception.
    auto state = nlohmann::json::parse(test::read_file(machine.root() / "processes.json"));
    for (const auto& process : state["processes"]) {
      if (process["image"].get<std::string>().find("Ostrel.Pavik_") != std::string::npos) found.push_back(process);
    }
    return found;
  }
};

TEST_F(AppLaunchTest, ExplorerStartsTheRegisteredAppAndTheLaunchIsConfirmed) {
  register_app();
  // The 8 seconds are a generous ceiling for a slow test machine; the launch is expected to be
  // confirmed well before that.
  auto launched = launch_served_app(app, LaunchTimings{std::chrono::milliseconds(8000), std::chrono::milliseconds(50)});
  ASSERT_TRUE(launched) << launched.error().message;

  // Without this flag the loop would also pass when the journal has no Explorer entry at all.
  bool explorer_called = false;
  for (const auto& entry : journal()) {
    if (entry["program"] != "explorer.exe") continue;
    explorer_called = true;
    EXPECT_EQ(entry["argv"], nlohmann::json::array({"shell:AppsFolder\\Ostrel.Pavik_7h3mwtk5r9fe1!App"}));
  }
  EXPECT_TRUE(explorer_called);
  const auto processes = app_processes();
  ASSERT_EQ(processes.size(), 1u);
  EXPECT_EQ(processes[0]["session"], 1);
  const std::string log = log_text();
  EXPECT_NE(log.find("[app] requested Quillon launch"), std::string::npos);
  EXPECT_NE(log.find("[app] confirmed Quillon process in current session"), std::string::npos);
}

TEST_F(AppLaunchTest, AnAppThatNeverAppearsIsUnconfirmed) {
  // The app was not registered, so no process of it can appear and the wait runs out.
  auto launched = launch_served_app(app, k_quick);
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error().code, "LAUNCH_UNCONFIRMED");
  EXPECT_EQ(launched.error().message,
            "Quillon may still be starting. Wait a moment or open it from the Windows Start menu.");
  EXPECT_EQ(launched.error().hint, "If it still won\u2019t open, check the current user's app registration in the installer.");
  EXPECT_NE(log_text().find("[app] LAUNCH_UNCONFIRMED in current session"), std::string::npos);
  EXPECT_TRUE(app_processes().empty());
}

TEST_F(AppLaunchTest, WithoutASessionNothingIsScannedAndNothingConfirmed) {
  // The app is registered first, so the failure comes from the missing session and not from a
  // missing app.
  register_app();
  machine.winsim({"put", "machine.json", "/session", "null"});
  auto launched = launch_served_app(app);
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error().code, "LAUNCH_UNCONFIRMED");
}

TEST_F(AppLaunchTest, AMissingExplorerFailsToLaunch) {
  const test::SavedProcessState saved({"PATH"});
  // Explorer is removed from the simulated Windows directory and PATH is redirected as well, so
  // neither place can supply it.
  fs::remove(machine.root() / "Windows" / "explorer.exe");
  ::setenv("PATH", (scratch.path() / "empty-bin").c_str(), 1);
  auto launched = launch_served_app(app, k_quick);
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error().code, "LAUNCH_FAILED");
  EXPECT_EQ(launched.error().message, "Unable to launch Quillon");
  EXPECT_FALSE(launched.error().hint.empty());
  // The request must not be logged when the launch itself failed.
  EXPECT_EQ(log_text().find("[app] requested Quillon launch"), std::string::npos);
}

}  // namespace
}  // namespace qn::cmds
