#pragma once
// Asking the package sources whether the served app is current on this machine.
#include <optional>
#include <string>

#include "core/cmd_error.hpp"
#include "install/update_status.hpp"

namespace qn {
class App;
}

namespace qn::install {

// The status for the installed version (none: not installed) on the machine's own
// architecture. Source failures end in the status; only NO_PACKAGE is an error here, besides
// what the source resolution refuses.
Result<UpdateStatus> check_app_update(App& app, const std::optional<std::string>& installed_version);

// The same with the registration queried first; its REGISTRATION_UNKNOWN is the result.
Result<UpdateStatus> check_app_update_registered(App& app);

// The body of the check_update command: with `fresh` the source caches of this architecture
// are dropped and PowerShell is asked; otherwise the registry's package list is read first.
// Records one history entry for the check, failed or not.
Result<UpdateStatus> check_update_body(App& app, bool fresh);

// The settings' record of the last installation by this tool; none when neither member is a text.
std::optional<InstalledRecord> read_installed_record(const nlohmann::json& settings);

}  // namespace qn::install
