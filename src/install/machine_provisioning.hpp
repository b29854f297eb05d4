#pragma once
// Installing the package for every account of the machine: a staged copy under ProgramData,
// verified again, provisioned with the app's offline licence and confirmed by reading the
// provisioned version back.
#include <filesystem>
#include <optional>
#include <string>

#include "core/cmd_error.hpp"
#include "platform/temporary_file.hpp"

namespace qn {
class App;
}

namespace qn::install {

struct MachineProvisioning {
  std::filesystem::path package;
  bool external_local = false;  // the user's chosen file rather than the cached download
  bool force_shutdown = false;
  bool allow_repair = false;
  std::optional<std::string> expected_version;
};

struct ProvisionOutcome {
  std::string version;               // the staged copy's verified version
  bool already_provisioned = false;  // nothing was changed
  bool operator==(const ProvisionOutcome&) const = default;
};

// The licence handed to the deployment: a file already at hand, or a downloaded one that is
// deleted when this goes.
struct LicenseSource {
  std::filesystem::path path;
  std::optional<platform::TempFile> downloaded;
};

// Every error leaves the user's package and the cached download untouched; the staging
// folder and a downloaded licence are gone when it returns, on every path.
Result<ProvisionOutcome> provision_for_machine(App& app, const MachineProvisioning& request);

// The licence beside a chosen local package, else the one in the package directory, else a
// fresh download into a temporary file in the package directory.
Result<LicenseSource> stage_offline_license(App& app, const std::filesystem::path& package, bool external_local);

// STAGE_FAILED "Unable to stage offline license file" with the system's text.
CmdError stage_failed_error(std::string system_error_text);

// PACKAGE_VERSION_CHANGED: the verified package is not the version an update check announced.
CmdError package_version_changed_error();

}  // namespace qn::install
