#pragma once
// What the settings remember of the last per-user installation.
#include <filesystem>
#include <string_view>

namespace qn {
class App;
}

namespace qn::install {

// Stores installed_version and installed_etag (the trimmed etag companion of a cached
// download, else null) and, outside automatic runs, the history entry. Never fails.
void record_installed_version(App& app, const std::filesystem::path& package, bool external_local,
                              std::string_view version);

}  // namespace qn::install
