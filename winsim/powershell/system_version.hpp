#pragma once
// PowerShell's [version] (System.Version): two to four decimal parts that each fit a 32-bit
// signed integer; a missing part sorts below 0, as .NET compares them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winsim::powershell {

using SystemVersion = std::vector<long>;  // always four parts, -1 for a missing one

std::optional<SystemVersion> as_system_version(std::string_view text);

// What PowerShell says when a text does not convert.
std::string version_conversion_error(std::string_view text);

}  // namespace winsim::powershell
