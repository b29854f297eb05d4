#pragma once
// The Windows PowerShell script that finishes a self-update outside the assistant: it checks
// both copies' signatures, waits for the assistant to end, swaps the executable keeping the old
// one as previous.exe, starts the new copy and waits for its ready event, and puts the old copy
// back when the new one fails before that. Data reaches it only through its environment.
#include <string_view>

namespace qn::upkeep {

std::string_view handover_script();

// What only this script holds, so that the simulated machine's PowerShell knows it.
inline constexpr std::string_view k_handover_script_marker = "function Invoke-PortableUpdate";

// The prefix of the ready event's name; 32 hexadecimal digits follow.
inline constexpr std::string_view k_ready_event_prefix = "Local\\Quillon-Installer-";

}  // namespace qn::upkeep
