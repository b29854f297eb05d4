#pragma once
// Whether processes of the served app are running.
#include <cstdint>
#include <string_view>

namespace qn::install {

enum class RunningState { not_running, running, undetermined };

// Walks a process snapshot for an image under the app's WindowsApps folder. With the
// restriction, only a process of that logon session whose path holds the package folder
// (a piece that is a full name of the package) counts.
RunningState scan_app_processes(bool restrict_to_session, std::uint32_t session_id);

// The snapshot without restriction; when no snapshot can be taken, PowerShell counts.
RunningState count_running_app();

// The fallback count, one line.
inline constexpr std::string_view k_count_app_processes_script =
    "@(Get-Process -ErrorAction SilentlyContinue | Where-Object { $_.Path -like '*\\WindowsApps\\Ostrel.Pavik_*' }).Count";

}  // namespace qn::install
