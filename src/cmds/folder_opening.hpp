#pragma once
// Showing a folder in the desktop's file manager.
#include <filesystem>

#include "core/cmd_error.hpp"

namespace qn::cmds {

// OPEN_DIR_FAILED with the shell's code when the desktop refuses the folder.
Result<void> open_dir_in_explorer(const std::filesystem::path& folder);

}  // namespace qn::cmds
