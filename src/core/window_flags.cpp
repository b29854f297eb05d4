#include "core/window_flags.hpp"

#include <mutex>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"

namespace qn {
namespace {

struct WindowFlags {
  std::mutex lock;
  bool auto_run_active = false;
  bool main_window_shown = false;
  bool exit_decided = false;
};

WindowFlags& window_flags() {
  static auto* flags = new WindowFlags();
  return *flags;
}

}  // namespace

bool auto_run_active() {
  auto& flags = window_flags();
  std::lock_guard guard(flags.lock);
  return flags.auto_run_active;
}

void set_auto_run_active(bool active) {
  auto& flags = window_flags();
  std::lock_guard guard(flags.lock);
  flags.auto_run_active = active;
}

bool main_window_shown() {
  auto& flags = window_flags();
  std::lock_guard guard(flags.lock);
  return flags.main_window_shown;
}

void reset_window_flags_for_tests() {
  auto& flags = window_flags();
  std::lock_guard guard(flags.lock);
  flags.auto_run_active = false;
  flags.main_window_shown = false;
  flags.exit_decided = false;
}

// Once the process has decided to exit, the window counts as shown: nobody shows it any more.
bool mark_main_window_shown() {
  auto& flags = window_flags();
  std::lock_guard guard(flags.lock);
  const bool was = flags.main_window_shown || flags.exit_decided;
  flags.main_window_shown = true;
  return was;
}

bool finish_auto_run_and_decide_exit() {
  auto& flags = window_flags();
  std::lock_guard guard(flags.lock);
  flags.auto_run_active = false;
  if (flags.main_window_shown) return false;
  flags.exit_decided = true;
  return true;
}

void show_main_window(App& app) {
  if (mark_main_window_shown()) return;
  Shell* shell = app.shell();
  if (shell == nullptr || !shell->has_window(k_main_window)) return;
  shell->show_window(k_main_window);
}

void show_window_for_update(App& app) {
  {
    auto& flags = window_flags();
    std::lock_guard guard(flags.lock);
    if (flags.exit_decided) return;
    flags.main_window_shown = true;
  }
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
