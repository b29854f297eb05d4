#pragma once
// The simulated machine's deployment service as Add-AppxPackage drives it: the checks Windows
// makes before it registers a package for the current user, each failing with Windows' own
// HRESULT, and the registration itself in packages.json.
#include <expected>
#include <filesystem>
#include <string_view>

#include "script_table.hpp"
#include "state/appx_packages.hpp"

namespace winsim::powershell {

// In Windows' order: the file, the deployment services (AppXSvc, ClipSVC not disabled), the
// package's manifest and signature (against the trusted roots), the sideloading policy, a
// higher registered version of the family, and the running app of an update (closed only
// with force_shutdown). Success replaces the family's registration of the user. The error is
// the reply that ends the script.
std::expected<void, ScriptReply> add_appx_package(const std::filesystem::path& machine, std::string_view script_name,
                                                  const std::filesystem::path& package, bool force_shutdown);

// The checks every deployment makes before it changes anything, in Windows' order: the file,
// the deployment services, the manifest and signature, the sideloading policy. Gives the
// package as the deployment names it; the error is the reply that ends the script.
std::expected<AppxPackage, ScriptReply> check_deployable(const std::filesystem::path& machine,
                                                        std::string_view script_name, std::string_view cmdlet,
                                                        const std::filesystem::path& package);
// "CMDLET : Deployment failed with HRESULT: H, TEXT" and its note, on standard error.
ScriptReply cmdlet_deployment_failure(std::string_view cmdlet, std::string_view hresult, std::string_view text);
// "Add-AppxPackage : Deployment failed with HRESULT: H, TEXT" and its note, on standard error.
ScriptReply deployment_failure(std::string_view hresult, std::string_view text);

}  // namespace winsim::powershell
