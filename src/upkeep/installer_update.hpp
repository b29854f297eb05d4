#pragma once
// The assistant's own update: whether a newer release exists, and the verified hand-over to it.
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::upkeep {

// The UPDATE_UNVERIFIED error every refusal of a self-update shares, so the interface cannot
// tell the cases apart.
CmdError unverified_update_error();

// {"enabled", "current_version", "build_kind", "signature_status", "task_source",
// "latest_version", "has_update"}; the three facts of the running copy only when a query ran.
nlohmann::ordered_json check_self_update(App& app, bool manual);

// Verifies the running copy and the newest release, stages the release beside the running
// executable and starts the detached hand-over; the caller then ends the process with 0.
// Any failure leaves the executable untouched and no staging folder behind.
Result<void> update_installer(App& app, std::string_view version);

}  // namespace qn::upkeep
