#pragma once
// Giving a finished folder or file its final name without ever replacing what is there.
#include <filesystem>

#include "platform/files.hpp"

namespace qn::platform {

// Renames `from` to `to` in one step, failing with std::errc::file_exists when anything
// (a link included) already has the name `to` (MoveFileExW without MOVEFILE_REPLACE_EXISTING
// on Windows). Both must be on one volume.
OsResult<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qn::platform
