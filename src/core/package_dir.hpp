#pragma once
// The package directory: where downloaded packages and their side files live.
#include <filesystem>

#include "core/cmd_error.hpp"

namespace qn {

class App;

// Resolved afresh on every use: the --pkg-dir= / set_pkg_dir value as it stands, else a usable
// `pkg_dir` setting, else the data directory (only its failures reach the caller).
Result<std::filesystem::path> resolve_pkg_dir(App& app);

}  // namespace qn
