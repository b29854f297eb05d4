#pragma once
// The headless installation (--install --silent, or -s): the update gate, the refusals that
// need the user, the download and the installation flow, without a window.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmds/headless/outcome.hpp"
#include "core/cmd_error.hpp"
#include "install/install_flow.hpp"
#include "install/update_status.hpp"

namespace qn {
class App;
}

namespace qn::cmds {

// Holds the runner's named mutex; reads --no-update-check from the arguments.
Result<CliOutcome> run_silent_install(App& app, install::InstallScope scope, bool force_close, const std::vector<std::string>& args);

// Whether an update status lets the installation go on. Nothing: proceed; a version: the app
// is already current at it; an error: the status is not good enough to act on.
Result<std::optional<std::string>> require_confirmed_update(const install::UpdateStatus& status);

// Whether a target version is already provisioned for the machine. Nothing: proceed (also
// without a four-part target); a version: already provisioned at it.
Result<std::optional<std::string>> check_provisioned_target(const std::optional<std::string>& target);

// What the gate of the user scopes decides from the status: whether the installation is due
// and what it expects.
struct UserUpdatePlan {
  bool due = false;
  install::InstallIntent intent;
};
UserUpdatePlan plan_user_update(const install::UpdateStatus& status);

// Whether the run looks for a running app before it downloads.
bool needs_running_app_check(install::InstallScope scope, bool force_close, bool due);

// status "installed", "provisioned" or "current"; version; scope; effective_scope.
CliOutcome make_install_result(install::InstallScope scope, std::string_view version, bool nothing_changed);

}  // namespace qn::cmds
