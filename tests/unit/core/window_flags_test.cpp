#include "core/window_flags.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/app_handle.hpp"
#include "support/fake_shell.hpp"

namespace qn {
namespace {

test::FakeShell& attach_fake(App& app, bool has_main = true) {
  auto shell = std::make_unique<test::FakeShell>(has_main);
  auto& ref = *shell;
  app.attach_shell(std::move(shell));
  return ref;
}

// Both flags live as long as the process: every test starts from a process's first state.
class FreshWindowFlags : public ::testing::Test {
 protected:
  void SetUp() override { reset_window_flags_for_tests(); }
  void TearDown() override { reset_window_flags_for_tests(); }
};
using ShowMainWindow = FreshWindowFlags;
using ShowWindowForUpdate = FreshWindowFlags;
using WindowFlags = FreshWindowFlags;

const std::vector<std::string> k_bring_to_front = {"unminimize", "show", "focus", "emit:auto-update-show:{}"};

TEST_F(ShowMainWindow, ShowsOnceWithoutRestoringOrFocusing) {
  App app;
  auto& shell = attach_fake(app);
  show_main_window(app);
  show_main_window(app);
  EXPECT_EQ(shell.calls(), std::vector<std::string>{"show"});
  EXPECT_TRUE(main_window_shown());
}

TEST_F(ShowMainWindow, ShowsOnceWhenManyThreadsRace) {
  App app;
  auto& shell = attach_fake(app);
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) threads.emplace_back([&] { show_main_window(app); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shell.calls(), std::vector<std::string>{"show"});
}

TEST_F(ShowWindowForUpdate, BringsTheWindowToTheFrontEveryTime) {
  App app;
  auto& shell = attach_fake(app);
  show_main_window(app);
  show_window_for_update(app);
  show_window_for_update(app);
  show_main_window(app);
  std::vector<std::string> expected = {"show"};
  expected.insert(expected.end(), k_bring_to_front.begin(), k_bring_to_front.end());
  expected.insert(expected.end(), k_bring_to_front.begin(), k_bring_to_front.end());
  EXPECT_EQ(shell.calls(), expected);
}

TEST_F(ShowWindowForUpdate, MakesTheFallbackAndTheInterfaceRequestDoNothing) {
  App app;
  auto& shell = attach_fake(app);
  show_window_for_update(app);
  show_main_window(app);
  EXPECT_EQ(shell.calls(), k_bring_to_front);
}

TEST_F(WindowFlags, WithoutAMainWindowTheFlagIsSetAndTheEventStillGoesOut) {
  App app;
  auto& shell = attach_fake(app, false);
  show_main_window(app);
  EXPECT_TRUE(main_window_shown());
  show_window_for_update(app);
  EXPECT_EQ(shell.calls(), std::vector<std::string>{"emit:auto-update-show:{}"});
}

TEST_F(WindowFlags, AutoRunFlagGoesOnAndOff) {
  EXPECT_FALSE(auto_run_active());
  set_auto_run_active(true);
  EXPECT_TRUE(auto_run_active());
  set_auto_run_active(false);
  EXPECT_FALSE(auto_run_active());
}

}  // namespace
}  // namespace qn
