#pragma once
// The launch of one run of the hand-over script: Windows PowerShell with the script as its
// command, our environment less the variables a run must never inherit, and the run's own.
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process.hpp"

namespace qn::upkeep {

// -NoProfile -NonInteractive -Command SCRIPT: no execution-policy argument and no time limit,
// unlike the general PowerShell runner. The run's data travel only as QN_UPDATE_ORIGINAL_HASH,
// QN_UPDATE_OLD and QN_UPDATE_VERSION, never inside the script text.
platform::ProcessLaunch build_update_script_cmd(std::string_view old_digest, const std::filesystem::path& executable,
                                                std::string_view version, std::string_view script);

}  // namespace qn::upkeep
