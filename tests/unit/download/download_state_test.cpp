#include "download/download_state.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "core/app.hpp"
#include "core/ui_language.hpp"

namespace qn::download {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(DownloadState, RegisteredOnceAsManagedState) {
  App app;
  EXPECT_EQ(get_download_state(app), nullptr);
  EXPECT_TRUE(ensure_not_downloading(app));
  manage_download_state(app);
  DownloadState* state = get_download_state(app);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->limit.load(), 0u);
  EXPECT_FALSE(state->limiter.has_value());
  EXPECT_FALSE(state->busy.load() || state->cancel.load() || state->pause.load());
  EXPECT_EQ(state->read_manifest_version, nullptr);
}

TEST(DownloadState, BusyGuardOfOtherCommands) {
  store_ui_language(true);
  App app;
  manage_download_state(app);
  get_download_state(app)->busy = true;
  auto refused = ensure_not_downloading(app);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (CmdError{"BUSY", "A download is currently in progress",
                                        "Please wait for the download to finish or pause it first."}));
  store_ui_language(false);
  EXPECT_EQ(busy_error().message, "下载正在进行中");
}

TEST(DownloadState, StopErrorInBothLanguages) {
  DownloadState state;
  store_ui_language(true);
  EXPECT_EQ(make_stop_error(state),
            (CmdError{"PAUSED", "Paused", "Download paused. Progress is saved\u2014click Resume to continue."}));
  store_ui_language(false);
  EXPECT_EQ(make_stop_error(state),
            (CmdError{"PAUSED", "已暂停", "下载已暂停，进度已保留，点击继续可恢复下载。"}));
}

TEST(DownloadState, PauseSetsBothFlags) {
  DownloadState state;
  request_pause(state);
  EXPECT_TRUE(state.pause.load());
  EXPECT_TRUE(state.cancel.load());
}

TEST(DownloadState, CancellableSleep) {
  store_ui_language(true);
  DownloadState state;
  auto start = Clock::now();
  EXPECT_TRUE(sleep_cancellable(state, 30ms));
  EXPECT_GE(Clock::now() - start, 30ms);

  state.cancel = true;
  EXPECT_TRUE(sleep_cancellable(state, 0ms));  // a zero wait never looks at the flag
  auto stopped = sleep_cancellable(state, 10s);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().code, "PAUSED");

  // A stop during a long wait ends it within a slice.
  state.cancel = false;
  std::thread pauser([&] {
    std::this_thread::sleep_for(50ms);
    request_pause(state);
  });
  start = Clock::now();
  auto paused = sleep_cancellable(state, 10s);
  pauser.join();
  ASSERT_FALSE(paused);
  EXPECT_LT(Clock::now() - start, 2s);
}

}  // namespace
}  // namespace qn::download
