#include "core/window_flags.hpp"

#include <atomic>

#include <nlohmann/json.hpp>

#include "core/app.hpp"
#include "core/app_context.hpp"

namespace qn {
namespace {

std::atomic<bool> g_auto_run_active{false};
std::atomic<bool> g_main_window_shown{false};

}  // namespace

bool auto_run_active() { return g_auto_run_active.load(); }
void set_auto_run_active(bool active) { g_auto_run_active.exchange(active); }

bool main_window_shown() { return g_main_window_shown.load(); }

void reset_window_flags_for_tests() {
  g_auto_run_active.store(false);
  g_main_window_shown.store(false);
}
bool mark_main_window_shown() { return g_main_window_shown.exchange(true); }

void show_main_window(App& app) {
  if (mark_main_window_shown()) return;
  Shell* shell = app.shell();
  if (shell == nullptr || !shell->has_window(k_main_window)) return;
  shell->show_window(k_main_window);
}

void show_window_for_update(App& app) {
  mark_main_window_shown();
  Shell* shell = app.shell();
  if (shell == nullptr) return;
  if (shell->has_window(k_main_window)) {
    shell->unminimize_window(k_main_window);
    shell->show_window(k_main_window);
    shell->focus_window(k_main_window);
  }
  shell->emit("auto-update-show", nlohmann::json::object());
}

}  // namespace qn
