#pragma once
// The new copy's half of a self-update: telling the waiting hand-over script that the
// interface has painted, through the event whose token the script put in QN_INSTALLER_READY.
#include <optional>
#include <string>
#include <string_view>

namespace qn::upkeep {

// The event's full name for a token of exactly 32 hexadecimal digits (either case); nothing
// for any other value.
std::optional<std::string> ready_event_name(std::string_view token);

// Opens and sets the event named by QN_INSTALLER_READY; a missing, malformed or stale token
// and a missing event are ignored. The variable stays: later script runs drop it themselves.
void signal_ready_event();

}  // namespace qn::upkeep
