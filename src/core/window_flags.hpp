#pragma once
// The two process flags that tell whether an automatic run is in progress and whether the
// window has been shown, and the two ways of showing the window.
namespace qn {

class App;

bool auto_run_active();
void set_auto_run_active(bool active);

bool main_window_shown();
// Sets the flag and reports whether it was already set.
bool mark_main_window_shown();

// Ends an automatic run: clears the automatic-run flag and, unless the window has been shown,
// decides that the process exits. Both happen under the flags' one lock, so a show that
// comes later is ignored instead of showing a window under a process about to end. True when
// the caller is to end the process.
bool finish_auto_run_and_decide_exit();

// Tests only: both flags cleared, as at the start of the process.
void reset_window_flags_for_tests();

// Shows the window once per process; neither restores nor focuses it.
void show_main_window(App& app);

// Restores, shows and focuses the window and emits auto-update-show, every time (unless the
// process has decided to exit).
void show_window_for_update(App& app);

}  // namespace qn
