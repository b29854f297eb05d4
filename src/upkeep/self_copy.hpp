#pragma once
// The per-user copy of the assistant in the data directory's `bin` folder, which the
// scheduled task runs, and the record of where this build came from.
#include <filesystem>
#include <string_view>

#include "core/app_handle.hpp"
#include "core/cmd_error.hpp"
#include "platform/file.hpp"

namespace qn::upkeep {

inline constexpr std::string_view k_copy_file_name = "quillon-installer.exe";
inline constexpr std::string_view k_version_file_name = "version.txt";

// Names the executable the copy is made from. The product never registers it and copies its
// own image; a tool that runs the commands in its own process names the real assistant.
struct RunningExecutable {
  std::filesystem::path path;
};

// The data directory's `bin` folder (not created here).
Result<std::filesystem::path> resolve_bin_dir(App& app);

// Brings bin\quillon-installer.exe and bin\version.txt up to this build when the copy there is
// missing, older, or the same version with other bytes; returns the copy's path.
Result<std::filesystem::path> refresh_self_copy(App& app);

// Writes exactly the five bytes of this build's version.
platform::OsResult<void> write_version_text(platform::File& file);

}  // namespace qn::upkeep
