#pragma once
// The maintenance overview: the package cache of both architectures and the settings that the
// maintenance pages show beside it.
#include <cstddef>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::upkeep {

// The first 30 entries of the history the overview carries.
inline constexpr std::size_t k_overview_history_entries = 30;

// {directory, entries (x64, arm64), history, last_check, last_install, last_provision, limit,
// pending, suggestion} with sorted keys. Only the package folder's own failure fails it; a
// broken cache or settings file shows as 0 and null.
Result<nlohmann::json> build_tools_overview(App& app);

// The overview's members that come from one settings object: history, the three last-result
// times, limit and pending (for this package folder).
nlohmann::json overview_settings_members(const nlohmann::json& settings, const std::filesystem::path& pkg_dir);

}  // namespace qn::upkeep
