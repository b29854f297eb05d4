#pragma once
// The bodies of the two auto-update mode commands.
#include <cstdint>
#include <optional>
#include <string>

#include "core/app_handle.hpp"
#include "core/cmd_error.hpp"
#include "upkeep/auto_update_state.hpp"

namespace qn::upkeep {

AutoUpdateState get_auto_update(App& app);

// Brings the task and the per-user copy into line with the choice first, stores it after;
// nothing is stored when a step fails.
Result<AutoUpdateState> set_auto_update(App& app, const std::string& mode, std::optional<std::uint8_t> days);

}  // namespace qn::upkeep
