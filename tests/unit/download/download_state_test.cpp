/*
 * Checks the flags and helpers that a download shares with other commands: registration on the
 * App, the busy refusal, the stop error and the sleep that a pause can cut short. The delicate
 * rule is that request_pause sets pause before cancel, so whoever sees cancel also finds pause. A
 * signal handler that interrupts the pausing thread itself proves this, as it can observe the
 * moment between the two stores.
 */
#include "download/download_state.hpp"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/app_handle.hpp"
#include "core/ui_language.hpp"

namespace qn::download {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(DownloadState, RegisteredOnceAsManagedState) {
  App app;
  EXPECT_EQ(get_download_state(app), nullptr);
  // With no state registered there is no download to wait for, so the guard lets the command
  // through.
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
  // The language is a process-wide setting and stays switched after this test, so tests that
  // compare texts set it first.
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

// What a signal handler sees of the flags while another thread pauses over and over. The
// handler interrupts that thread between any two of its instructions, so it sees every state
// the flags pass through.
struct FlagSamples {
  std::atomic<DownloadState*> state{nullptr};
  std::atomic<std::uint64_t> cancel_without_pause{0};
  std::atomic<std::uint64_t> pause_without_cancel{0};
  std::atomic<std::uint64_t> taken{0};
};
FlagSamples g_samples;  // a signal handler reaches nothing else
// A handler may use lock-free atomics; with a lock inside, it could wait for the very code it has
// interrupted.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free);

// Runs on the pausing thread, which stands still meanwhile, so the two loads form one consistent
// snapshot whatever their order. A null state means the thread has not begun or has finished its
// loop, and the sample is skipped.
void sample_flags(int) {
  DownloadState* state = g_samples.state.load();
  if (state == nullptr) return;
  const bool pause = state->pause.load();
  const bool cancel = state->cancel.load();
  if (cancel && !pause) ++g_samples.cancel_without_pause;
  if (pause && !cancel) ++g_samples.pause_without_cancel;
  ++g_samples.taken;
}

TEST(DownloadState, PauseSetsBothFlags) {
  DownloadState state;
  request_pause(state);
  EXPECT_TRUE(state.pause.load());
  EXPECT_TRUE(state.cancel.load());
}

TEST(DownloadState, PauseIsVisibleBeforeCancel) {
  DownloadState state;
  // The counters are global, so a repeated run in the same process would otherwise start with old
  // numbers.
  g_samples.cancel_without_pause = 0;
  g_samples.pause_without_cancel = 0;
  g_samples.taken = 0;
  struct sigaction action {};
  action.sa_handler = sample_flags;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  std::atomic<bool> stop{false};
  std::atomic<pthread_t> pauser_thread{};
  std::atomic<bool> pauser_ready{false};
  std::thread pauser([&] {
    pauser_thread = ::pthread_self();
    g_samples.state = &state;
    // Set last: once this is true the main thread may send signals, and by then both the thread id
    // and the state pointer are in place.
    pauser_ready = true;
    while (!stop.load(std::memory_order_relaxed)) {
      // Cleared in the opposite order, so clearing alone never shows cancel without pause.
      state.cancel.store(false);
      state.pause.store(false);
      // Each round passes through pause alone, neither, pause alone and both. Pause alone is
      // therefore expected in the samples, cancel alone never.
      request_pause(state);
    }
    g_samples.state = nullptr;
  });
  for (int i = 0; i < 2000 && !pauser_ready; ++i) std::this_thread::sleep_for(1ms);
  // Enough samples that the in-between states show up many times, within a bounded time.
  const auto deadline = Clock::now() + 5s;
  // Both goals must be met, 20000 samples and 50 of them in between, unless five seconds run out
  // first. The thread is not joined yet, so its id is still valid.
  while (pauser_ready && Clock::now() < deadline && (g_samples.taken < 20000 || g_samples.pause_without_cancel < 50)) {
    ::pthread_kill(pauser_thread.load(), SIGUSR1);
    std::this_thread::sleep_for(20us);
  }
  stop = true;
  // Joined before the old handler is restored: a signal still on its way could otherwise meet the
  // default action of SIGUSR1, which ends the process.
  pauser.join();
  ::sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_GE(g_samples.pause_without_cancel.load(), 50u) << "the samples never caught the flags between their changes";
  EXPECT_EQ(g_samples.cancel_without_pause.load(), 0u) << "a reader saw cancel without pause";
}

TEST(DownloadState, CancellableSleep) {
  store_ui_language(true);
  DownloadState state;
  auto start = Clock::now();
  EXPECT_TRUE(sleep_cancellable(state, 30ms));
  EXPECT_GE(Clock::now() - start, 30ms);

  state.cancel = true;
  EXPECT_TRUE(sleep_cancellable(state, 0ms));  // a zero wait never looks at the flag
  // The flag is already set, so the call fails instead of waiting ten seconds.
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
  // Far below the ten seconds asked for, yet with slack for a slow machine after the pause at 50
  // ms.
  EXPECT_LT(Clock::now() - start, 2s);
}

}  // namespace
}  // namespace qn::download
