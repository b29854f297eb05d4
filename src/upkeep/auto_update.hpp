#pragma once
#include "core/app.hpp"

namespace qn::upkeep {

// The silent update run of a start with --auto-update, on its own thread.
void run_auto_update(App& app);

}  // namespace qn::upkeep
