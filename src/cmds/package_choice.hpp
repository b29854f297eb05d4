#pragma once
// The two validators behind the package-folder and local-package choices, shared by the
// pickers and by the commands that take a typed or dropped path.
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::cmds {

// Checks, creates and probes the folder, saves it as `pkg_dir` and drops the command line's
// override; gives the folder text as saved. BUSY while a download runs, BAD_DIR for an empty,
// relative, uncreatable or unwritable folder, IO_ERROR when the settings cannot be saved. The
// context's package-folder slot is held from the first check to the last change.
Result<std::string> set_package_dir(App& app, std::string_view path_text);

// A regular file (after links) whose name ends in .msix becomes the chosen local package;
// BAD_PACKAGE otherwise, with the path as hint.
Result<std::string> select_local_msix(App& app, std::string_view path_text);

// The extension rule of a package file name: the text after the last dot, where a name whose
// only dot is its first character has none; "msix" in any ASCII case.
bool has_msix_extension(std::string_view file_name);

}  // namespace qn::cmds
