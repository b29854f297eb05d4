#pragma once
// The maintenance tools behind the settings dialog's cache, history and speed pages: one
// command whose action says what to do with the package cache and the settings beside it.
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::upkeep {

// BAD_ACTION "Action unavailable. Refresh and retry.": the page asked for something that is
// not (or no longer) there.
CmdError bad_action_error();

// Stores `limit_mib`; the next download start applies it. IO_ERROR "Unable to save settings".
Result<void> save_limit_mib(App& app, std::uint64_t value);

// "overview", "limit", "dismiss", "clean-part", "clean-file", "verify", "export" or
// "diagnose", exactly. Errors come in this order: BAD_ARCH for an unknown `arch` (none means
// this machine's), the package folder's, then the action's own.
Result<nlohmann::json> tools_action(App& app, std::string_view action, std::optional<std::string_view> arch,
                                    std::optional<std::uint64_t> value);

}  // namespace qn::upkeep
