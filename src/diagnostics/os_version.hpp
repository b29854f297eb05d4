#pragma once
// The Windows display text shown by the check list, the report, the log summary and app_info.
#include <cstdint>
#include <optional>
#include <string>

namespace qn::diagnostics {

// What the registry tells of the running Windows.
struct WindowsVersion {
  std::optional<std::uint32_t> build;         // CurrentBuildNumber, trimmed; none when unreadable or 0
  std::optional<std::string> display_version; // DisplayVersion, trimmed, when it can be read
};

WindowsVersion read_windows_version();

// "Windows 11" from build 22000 on, else "Windows 10".
std::string_view windows_release_name(std::uint32_t build);

// " 23H2": a blank and the display version when there is one (a blank alone for an empty one).
std::string display_version_suffix(const WindowsVersion& version);

// "Windows 11 23H2 (Build 22631)": Windows 11 from build 22000 on, the display version when
// the registry has one, and the build; "Windows (unknown build)" when the build cannot be
// read or is 0. The same in both languages.
std::string describe_os_version();

}  // namespace qn::diagnostics
