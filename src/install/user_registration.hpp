#pragma once
// Registering a verified package for the current Windows account: one PowerShell run of
// Add-AppxPackage that reads the newest registered version back, the single retry the local
// sideloading switch allows, and the advice for failures the user can resolve.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"
#include "core/powershell_runner.hpp"

namespace qn {
class App;
}

namespace qn::install {

struct UserRegistration {
  std::filesystem::path package;  // the verified .msix file
  std::string version;            // the package's verified version
  bool force_shutdown = false;    // the user allowed closing the running app
  // Switching local sideloading on is allowed (an administrator in the default scope whose
  // caller allowed repairs).
  bool allow_sideloading_repair = false;
  // An update: the script first checks the registration it is about to replace.
  bool expected_version_present = false;
};

struct RegistrationOutcome {
  bool already_current = false;  // the version was registered already; nothing was installed

  bool operator==(const RegistrationOutcome&) const = default;
};

// The newest registration of the served app for this account, as a pipeline.
std::string appx_registration_query();

// The whole Add-AppxPackage script for the inputs.
std::string add_package_script(const std::filesystem::path& package, bool force_shutdown, std::string_view version,
                               bool expected_version_present);

// What the script's run means: a mapped deployment error for a failed run, the pre-check's
// answers, or the read-back version compared with the package's.
Result<RegistrationOutcome> read_add_package_output(const ProcessOutput& output, std::string_view version,
                                                    bool expected_version_present);

// Builds and runs the script once.
Result<RegistrationOutcome> add_package_for_user(const std::filesystem::path& package, bool force_shutdown,
                                                 std::string_view version, bool expected_version_present);

// Emits the registration step, runs the script, applies the sideloading retry and turns a
// deployment blocked by the running app into QUILLON_RUNNING.
Result<RegistrationOutcome> register_for_user(App& app, const UserRegistration& registration);

// The error the flow reports for a failed registration: NEED_ELEVATION for a user whose
// failure only an administrator can get past, the error unchanged otherwise.
CmdError need_elevation_error(bool is_admin, App& app, CmdError error);

}  // namespace qn::install
