#pragma once
// Drive letters of paths, the system drive and the drive labels of the disk-space texts.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/run_language.hpp"

namespace qn::diagnostics {

// The upper-case letter of "D:..." or "\\?\D:..."; nothing for UNC paths, relative paths and a
// lone letter.
std::optional<char> drive_letter_of_text(std::string_view text);

// The drive letter of a path as the system writes it.
std::optional<char> get_drive_letter(const std::filesystem::path& path);

// The system drive's root from the value of SystemDrive: trimmed, trailing separators removed,
// one backslash added; C:\ when the value is missing or nothing is left.
std::string system_drive_root(std::optional<std::string_view> system_drive);
std::string get_system_drive();

// "Drive D:" / "D: 盘", or the path's own text when it has no drive letter.
std::string format_drive_label(const std::filesystem::path& path, RunLanguage lang);

// "D:\", the root of a drive letter.
std::string drive_root(char letter);

}  // namespace qn::diagnostics
