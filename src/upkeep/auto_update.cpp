#include "upkeep/auto_update.hpp"

#include "core/log_writer.hpp"
#include "core/window_flags.hpp"

namespace qn::upkeep {

void run_auto_update(App& app) {
  // Silent updates are not part of this build: hand the window to the user instead of
  // ending quietly as if an update had been checked.
  write_log_line(app, "[auto] silent update is not available in this build; showing the window");
  set_auto_run_active(false);
  show_window_for_update(app);
}

}  // namespace qn::upkeep
