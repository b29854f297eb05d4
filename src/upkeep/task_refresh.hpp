#pragma once
#include "core/app_handle.hpp"

namespace qn::upkeep {

// Body of the refresh thread: brings the per-user copy up to date and re-creates the
// scheduled task when it has gone missing. Failures are only logged.
void refresh_scheduled_task(App& app);

}  // namespace qn::upkeep
