#pragma once
// Programs of Windows itself (sc.exe, schtasks.exe, explorer.exe, ...), found where Windows
// keeps them rather than wherever a search might lead.
#include <expected>
#include <filesystem>

#include "platform/process.hpp"

namespace qn {

// %SystemRoot%\<under_system_root> when SystemRoot names a full path and that entry exists
// and is neither a folder nor a link (its own attributes); otherwise the program's file name
// looked up on the absolute PATH entries only, never in the current folder or our own.
std::expected<std::filesystem::path, platform::StartError> resolve_system_program(
    const std::filesystem::path& under_system_root);

}  // namespace qn
