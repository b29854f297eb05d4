#include "shell/gtk/ui_thread.hpp"

#include <glib.h>

namespace qn::shell {
namespace {

gboolean run_queued(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  try {
    (*task)();
  } catch (...) {
    // A window task never takes the loop down with it.
  }
  return G_SOURCE_REMOVE;
}

void free_queued(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void UiThread::run(std::function<void()> task) const {
  if (is_current()) {
    task();
    return;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, new std::function<void()>(std::move(task)), free_queued);
}

}  // namespace qn::shell
