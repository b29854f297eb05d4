#pragma once
// The headless version check (--check): the registration, the update status against both
// package sources, one line and an exit code that scripts can branch on.
#include <string>

#include "cmds/headless/outcome.hpp"
#include "core/cmd_error.hpp"
#include "install/update_status.hpp"

namespace qn {
class App;
}

namespace qn::cmds {

Result<CliOutcome> run_check(App& app);

// "installed=… installed_version=… latest_version=… source=… has_update=… confirmed=…", with
// the degraded source and reason quoted at the end when both are known.
std::string check_text(const install::UpdateStatus& status);

// 1 when the versions were not confirmed (or an update has no version), 10 for an update or
// an app that is not installed, else 0.
int check_exit_code(const install::UpdateStatus& status);

}  // namespace qn::cmds
