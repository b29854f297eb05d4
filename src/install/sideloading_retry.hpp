#pragma once
// The one automatic retry a deployment gets: when Windows refused it for sideloading
// (0x80073CFF) and the machine's own switch, not a Group Policy, is what forbids it.
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::install {

inline constexpr std::string_view k_sideloading_refused = "0x80073CFF";

// True for the error 0x80073CFF while no Group Policy AllowAllTrustedApps is set and the local
// AllowAllTrustedApps under AppModelUnlock is 0.
bool local_sideloading_blocks(const CmdError& error);

// Once the rule applies: NEED_ELEVATION for a user, REPAIR_REQUIRED for an administrator who
// did not allow repairs, else the local switch is turned on (its error stands) and the caller
// retries exactly once.
Result<void> unlock_sideloading_for_retry(App& app, bool allow_repair);

}  // namespace qn::install
