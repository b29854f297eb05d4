#pragma once
// The package directory: where downloaded packages and their side files live. Resolved
// afresh on every use; nothing caches it.
#include <filesystem>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/cmd_error.hpp"

namespace qn {

class App;

// The process's own choice (unchecked), else a usable `pkg_dir` setting, else the data
// directory. Only the data directory's own failures reach the caller.
Result<std::filesystem::path> resolve_pkg_dir(App& app);

// The `pkg_dir` member of a settings object when it names an existing folder by an absolute
// path and that folder is not itself a link: the trimmed text as a path.
std::optional<std::filesystem::path> usable_pkg_dir_setting(const nlohmann::json& settings);

}  // namespace qn
