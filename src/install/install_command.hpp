#pragma once
// The body of the install_package command: the machine-scope confirmation, the pending
// record and the failure history around the installation flow.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::install {

struct InstallPackageArgs {
  bool force_shutdown = false;
  bool allow_repair = false;
  std::optional<std::string> expected_update;
  bool first_install = false;
  bool machine_confirmed = false;  // the user chose machine-wide provisioning
};

struct InstallOutcome {
  std::string version;
  bool provisioned_only = false;  // the run used the machine scope
  bool already_current = false;
  bool operator==(const InstallOutcome&) const = default;
};

// {"version", "provisioned_only", "already_current"} in that order.
nlohmann::ordered_json install_outcome_json(const InstallOutcome& outcome);

// Runs on the blocking pool.
Result<InstallOutcome> install_package(App& app, const InstallPackageArgs& args);

}  // namespace qn::install
