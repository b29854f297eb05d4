#pragma once
// The product's request for an elevated copy of itself: Start-Process -Verb RunAs inside a
// try block that turns any failure into exit code 1223. The UAC prompt is answered by the
// machine's `uac_consent` ("accept" or "decline"); an accepted request starts the program for
// real, detached, with the argument line split as Windows splits it and QNSIM_ELEVATED=1.
#include <string_view>

#include "script_table.hpp"

namespace winsim::powershell {

inline constexpr std::string_view k_start_elevated_marker = " -Verb RunAs ";

ScriptReply start_elevated(const ScriptCall& call);

}  // namespace winsim::powershell
