#pragma once
// Restoring the deployment services AppXSvc and ClipSVC when a machine has disabled them.
#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::install {

// POLICY_BLOCKED under a Group Policy ban; REPAIR_REQUIRED when a service is disabled and
// repairs are not allowed; otherwise sets each disabled service back to manual start and
// reports SERVICE_DISABLED when one is still disabled afterwards.
Result<void> repair_deploy_services(App& app, bool allow_repair);

// The question put to the user before any system change (services, sideloading) is made.
CmdError repair_required_error();

}  // namespace qn::install
