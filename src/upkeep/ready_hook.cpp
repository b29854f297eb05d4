#include "upkeep/ready_hook.hpp"

#include <atomic>
#include <thread>

#include "core/log_writer.hpp"
#include "upkeep/ready_event.hpp"
#include "upkeep/task_refresh.hpp"

namespace qn::upkeep {
namespace {

std::atomic<bool> g_ready_hook_ran{false};

// The refresh blocks on child processes and file copies, so it never runs on the thread
// that answers the interface.
void start_refresh_thread(App& app) {
  try {
    std::thread([&app] {
      try {
        refresh_scheduled_task(app);
      } catch (...) {
        write_log_line(app, "[auto] refresh thread failed unexpectedly");
      }
    }).detach();
  } catch (...) {
    write_log_line(app, "[auto] refresh thread could not be started");
  }
}

}  // namespace

void run_ready_hook_once(App& app) {
  if (g_ready_hook_ran.exchange(true)) return;
  // A predecessor waiting in a self-update's hand-over learns first that this copy works.
  signal_ready_event();
  start_refresh_thread(app);
}

void reset_ready_hook_for_tests() { g_ready_hook_ran.store(false); }

}  // namespace qn::upkeep
