#pragma once
// The folder and package pickers: the shell's native dialogs, then the validators.
#include <optional>
#include <string>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::cmds {

// The new package folder, or nothing when the dialog was cancelled; BAD_DIR for a choice that
// is not a file-system path, and the refusals of set_package_dir.
Result<std::optional<std::string>> pick_dir_dialog(App& app);

// The chosen package, or nothing when cancelled; BAD_PACKAGE for a choice that is not a
// file-system path, and the refusals of select_local_msix.
Result<std::optional<std::string>> pick_msix_dialog(App& app);

}  // namespace qn::cmds
