#pragma once
// The Windows display text shown by the check list, the report, the log summary and app_info.
#include <string>

namespace qn {

// "Windows 11 23H2 (Build 22631)": Windows 11 from build 22000 on, the display version when
// the registry has one, and the build; "Windows (unknown build)" when the build cannot be
// read or is 0. The same in both languages.
std::string describe_os_version();

}  // namespace qn
