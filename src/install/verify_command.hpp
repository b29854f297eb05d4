#pragma once
// The verify_package command of the wizard: verifies the package the wizard is about to
// install and records the outcome. Runs on the blocking pool.
#include <optional>
#include <string>

#include "core/cmd_error.hpp"
#include "install/package_verification.hpp"

namespace qn {
class App;
}

namespace qn::install {

struct VerifyPackageArgs {
  std::optional<std::string> mode;  // "guided" when absent
  std::optional<std::string> arch;  // honoured only in mode "download"
};

// Mode "download" verifies the cached package of the architecture asked for and clears the
// pending record once it passes; any other mode verifies the chosen local package, or else
// the cached package of this machine, for this machine's architecture. A failure is kept in
// the history.
Result<VerifiedPackage> verify_package(App& app, const VerifyPackageArgs& args);

}  // namespace qn::install
