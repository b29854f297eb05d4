#pragma once
#include <string>
#include <string_view>

#include "core/app_handle.hpp"
#include "upkeep/auto_update_services.hpp"

namespace qn::upkeep {

// The silent update run of a start with --auto-update, on its own thread: one history entry
// and one summary line, then either a silent end of the process or the window for the user.
void run_auto_update(App& app);
void run_auto_update_with(App& app, const AutoUpdateServices& services);

// Waits `seconds` one-second steps while the window stays hidden and the stored mode stays
// `mode`; false as soon as either changes.
bool wait_mode_unchanged(App& app, const AutoUpdateServices& services, std::string_view mode, int seconds);

// Logs "[auto] " and the text, then ends the process unless the window has been shown
// meanwhile, in which case the interface only hears auto-update-show.
void finish_auto_run(App& app, const AutoUpdateServices& services, std::string_view text);

}  // namespace qn::upkeep
