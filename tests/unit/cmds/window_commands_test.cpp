#include "cmds/window_commands.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cmds/dispatcher.hpp"
#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "core/window_flags.hpp"
#include "platform/named_events.hpp"
#include "support/bounded_wait.hpp"
#include "support/fake_shell.hpp"
#include "unit/core/settings_fixture.hpp"
#include "upkeep/ready_hook.hpp"
#include "upkeep/self_copy.hpp"
#include "upkeep/task_definition.hpp"
#include "upkeep/task_name.hpp"

namespace qn::cmds {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The refresh thread may outlive a test, so its application lives as long as the process, as
// the wizard's does. They stay reachable from here, so the leak checker knows they are meant.
App& process_lifetime_app() {
  static auto* apps = new std::vector<std::unique_ptr<App>>();
  apps->push_back(std::make_unique<App>());
  return *apps->back();
}

class ReadyHook : public test::SettingsFixture {
 protected:
  ReadyHook() : live(process_lifetime_app()) {
    reset_window_flags_for_tests();
    upkeep::reset_ready_hook_for_tests();
    upkeep::forget_task_name_for_tests();
    machine.set_fact("sid", "S-1-5-21-1-2-3-1001");
    live.manage(std::make_shared<LogState>());
    live.manage(std::make_shared<AppCtx>());
    const fs::path assistant = machine.root() / "Users/user/Downloads/quillon-installer.exe";
    test::write_file(assistant, "the assistant");
    live.manage(std::make_shared<upkeep::RunningExecutable>(upkeep::RunningExecutable{assistant}));
    auto owned = std::make_unique<test::FakeShell>();
    shell = owned.get();
    shell->set_shown_window_visible(true);
    live.attach_shell(std::move(owned));
    write_settings(R"({"auto_update":"notify","interval":3})");
  }
  ~ReadyHook() override {
    reset_window_flags_for_tests();
    upkeep::forget_task_name_for_tests();
  }

  void show(nlohmann::json args) {
    std::promise<void> answered;
    ASSERT_TRUE(dispatch_invoke(live, "show_window", std::move(args), [&](bool, nlohmann::ordered_json) { answered.set_value(); }));
    ASSERT_EQ(answered.get_future().wait_for(5s), std::future_status::ready);
  }
  fs::path version_file() const { return data_dir() / "bin" / "version.txt"; }
  bool refreshed_within(std::chrono::milliseconds limit) const {
    return test::wait_until_true(
        [this] { return fs::exists(machine.root() / "tasks.json") && fs::exists(version_file()); }, limit, 20ms);
  }
  static std::string utf16_hex(std::string_view text) {
    std::string hex;
    for (unsigned char c : upkeep::encode_utf16le_with_bom(text).substr(2)) hex += fmt::format("{:02x}", c);
    return hex;
  }

  App& live;
  test::FakeShell* shell = nullptr;
};

TEST_F(ReadyHook, TheFirstStyledShowOfAVisibleWindowRefreshesTheCopyAndTheTaskOnce) {
  show({{"styled", false}});
  show(nlohmann::json::object());
  EXPECT_FALSE(refreshed_within(300ms));
  show({{"styled", true}});
  ASSERT_TRUE(refreshed_within(10s));
  const auto tasks = nlohmann::json::parse(test::read_file(machine.root() / "tasks.json"))["tasks"];
  ASSERT_EQ(tasks.size(), 1u);
  // The task is created with the stored interval.
  EXPECT_NE(tasks[0]["definition_hex"].get<std::string>().find(utf16_hex("<DaysInterval>3</DaysInterval>")),
            std::string::npos);
  fs::remove(version_file());
  show({{"styled", true}});
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(version_file()));
}

TEST_F(ReadyHook, AnInvisibleWindowLeavesTheHookForALaterShow) {
  shell->set_shown_window_visible(false);
  show({{"styled", true}});
  EXPECT_FALSE(refreshed_within(300ms));
  shell->set_shown_window_visible(true);
  show({{"styled", true}});
  EXPECT_TRUE(refreshed_within(10s));
}

TEST_F(ReadyHook, DuringAnAutomaticRunTheStyledShowOnlyLogs) {
  set_auto_run_active(true);
  show({{"styled", true}});
  EXPECT_TRUE(shell->calls().empty());
  EXPECT_NE(live.state<LogState>()->snapshot().find("[ui] ready styled=true"), std::string::npos);
  EXPECT_FALSE(refreshed_within(300ms));
}

TEST_F(ReadyHook, ModeOffTouchesNothing) {
  write_settings(R"({"auto_update":"off"})");
  show({{"styled", true}});
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(data_dir() / "bin"));
  EXPECT_FALSE(fs::exists(machine.root() / "tasks.json"));
}

// A self-update's hand-over waits on the event the token in QN_INSTALLER_READY names.
TEST_F(ReadyHook, TheFirstStyledShowSetsTheWaitingReadyEventAndStillRefreshes) {
  const std::string token = "8f14e45fceea167a5a36dedd4bea2543";
  auto waiting = platform::create_named_event("Local\\Quillon-Installer-" + token);
  ASSERT_TRUE(waiting);
  ::setenv("QN_INSTALLER_READY", token.c_str(), 1);
  show({{"styled", false}});
  EXPECT_FALSE((*waiting)->wait_for(200ms)) << "only a styled show signals";
  show({{"styled", true}});
  EXPECT_TRUE((*waiting)->wait_for(2000ms));
  EXPECT_TRUE(refreshed_within(10s));
  ::unsetenv("QN_INSTALLER_READY");
}

TEST_F(ReadyHook, AMalformedTokenOpensNothingAndTheRefreshStillStarts) {
  const std::string token = "8f14e45fceea167a5a36dedd4bea254g";
  auto waiting = platform::create_named_event("Local\\Quillon-Installer-" + token);
  ASSERT_TRUE(waiting);
  ::setenv("QN_INSTALLER_READY", token.c_str(), 1);
  show({{"styled", true}});
  EXPECT_TRUE(refreshed_within(10s));
  EXPECT_FALSE((*waiting)->wait_for(0ms));
  ::unsetenv("QN_INSTALLER_READY");
}

}  // namespace
}  // namespace qn::cmds
