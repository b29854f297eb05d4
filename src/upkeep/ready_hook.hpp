#pragma once
#include "core/app_handle.hpp"

namespace qn::upkeep {

// The one-time step of the first styled paint of the visible window: a self-update's hand-over
// that waits for this copy is told it works, and from here on the user sees the wizard, so the
// per-user copy and its scheduled task may be brought up to date.
// Runs at most once per process; later calls do nothing.
void run_ready_hook_once(App& app);

// Tests only: the hook may run again, as at the start of the process.
void reset_ready_hook_for_tests();

}  // namespace qn::upkeep
