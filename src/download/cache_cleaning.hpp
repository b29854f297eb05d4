#pragma once
// Removing one architecture's cached files on request: the partial download, or the package
// with its two companions.
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn::download {

// With `partial` the `part`, `part.etag` and `segments.json` files, else the package, its
// `etag` and its `sha256`. All three are checked before any goes: a folder, link or other
// non-regular entry is BAD_PATH and nothing is removed. A missing file is skipped; a failed
// removal is IO_ERROR and the files after it stay. An unknown architecture is BAD_ARCH.
Result<void> clean_cache_files(const std::filesystem::path& pkg_dir, std::optional<std::string_view> arch,
                               bool partial);

}  // namespace qn::download
