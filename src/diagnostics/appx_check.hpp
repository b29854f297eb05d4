#pragma once
// The `appx` item: the deployment services and the sideloading policy.
#include "diagnostics/check_item.hpp"
#include "diagnostics/run_language.hpp"
#include "install/appx_policy.hpp"

namespace qn::diagnostics {

EnvCheck check_appx_item(const install::AppxPolicyState& state, RunLanguage lang);

}  // namespace qn::diagnostics
