#pragma once
// Giving files and folders their names and taking them away: renames that replace the target
// in one step or never replace anything, deletions, and the private folder of a staging step.
// On a simulated machine these meet the images of its running processes as Windows does.
#include <filesystem>

#include "platform/file.hpp"

namespace qn::platform {

// Moves `from` over `to`, replacing an existing file in one step (MoveFileExW with
// MOVEFILE_REPLACE_EXISTING on Windows).
OsResult<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to` in one step, failing with std::errc::file_exists when anything
// (a link included) already has the name `to` (MoveFileExW without MOVEFILE_REPLACE_EXISTING
// on Windows). Both must be on one volume.
OsResult<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

OsResult<void> remove_file(const std::filesystem::path& path);

// A new folder with the rights its parent passes on; fails with std::errc::file_exists when
// anything (a link included) has that name.
OsResult<void> create_new_directory(const std::filesystem::path& path);

// A new folder only its owner (an administrator, for the elevated copy) may enter; fails with
// std::errc::file_exists when anything has that name. On Windows it carries a protected ACL
// granting only SYSTEM and Administrators.
OsResult<void> create_private_directory(const std::filesystem::path& path);

// Deletes the folder and everything in it; links inside are removed as links, never followed.
// A folder already gone counts as deleted.
OsResult<void> remove_tree(const std::filesystem::path& path);

}  // namespace qn::platform
