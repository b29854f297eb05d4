#pragma once
// Removing a cached download once it is installed. The companion names are those the
// download engine gives them (`part`, `part.etag`, `segments.json`, `etag`, `sha256`); this
// layer sits below the engine, so it names them itself.
#include <array>
#include <filesystem>
#include <string_view>

namespace qn {
class App;
}

namespace qn::install {

// Removed after every installation of a cached download, in this order.
inline constexpr std::array<std::string_view, 3> k_partial_extensions = {"part", "part.etag", "segments.json"};
// Removed too unless the settings' keep_msix is true; the package itself goes first.
inline constexpr std::array<std::string_view, 2> k_kept_companion_extensions = {"etag", "sha256"};

// A chosen local package and its neighbours are never touched. A missing file is skipped; any
// other failure is logged and the next file is tried. Never fails.
void cleanup_cached_package(App& app, const std::filesystem::path& package, bool external_local);

}  // namespace qn::install
