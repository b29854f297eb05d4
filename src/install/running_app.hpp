#pragma once
// The gate before touching a running app, and closing it.
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn::install {

struct RunningAppGate {
  bool force_shutdown = false;                  // the user allowed closing the running app
  bool undetermined_counts_as_running = false;  // a count that cannot be made
};

// QUILLON_RUNNING when the app runs and the caller did not ask to shut it down; a count
// that cannot be made counts as running only when the caller says so.
Result<void> app_running_error(RunningAppGate gate);

// Stops every process of the package. Nothing to stop is success.
Result<void> close_running_app();

inline constexpr std::string_view k_close_app_script =
    "$ErrorActionPreference = 'Stop'\n"
    "        Get-Process -ErrorAction SilentlyContinue |\n"
    "        Where-Object { $_.Path -like '*\\WindowsApps\\Ostrel.Pavik_*__7h3mwtk5r9fe1\\*' } |\n"
    "        Stop-Process -Force";

}  // namespace qn::install
