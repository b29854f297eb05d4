#pragma once
// The scheduled update task itself: create, query and delete it, and remove the task an older
// naming scheme left behind.
#include <filesystem>

#include "core/app_handle.hpp"
#include "core/cmd_error.hpp"

namespace qn::upkeep {

inline constexpr std::string_view k_task_file_name = "autoupdate-task.xml";

// True exactly when the name resolves and /Query ends with 0.
bool query_update_task();

// Imports the definition for `executable` (the per-user copy) with `days` 1, 3 or 7.
Result<void> create_update_task(App& app, const std::filesystem::path& executable, unsigned days);

Result<void> delete_update_task();

// Removes the old-named task only when its single action runs the default per-user copy.
// Never fails.
void remove_legacy_task();

// The script that removal runs.
std::string legacy_task_removal_script();

}  // namespace qn::upkeep
