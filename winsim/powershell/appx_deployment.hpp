#pragma once
// The simulated machine's deployment service as Add-AppxPackage drives it: the checks Windows
// makes before it registers a package for the current user, each failing with Windows' own
// HRESULT, and the registration itself in packages.json.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include "script_table.hpp"
#include "state/appx_packages.hpp"

namespace winsim::powershell {

// In Windows' order: the checks of check_deployable, a higher registered version of the
// family, the room to unpack it (check_staging_space), and the running app of an update
// (closed only with force_shutdown). Success replaces the family's registration of the user,
// with the manifest's app ids. The error is the reply that ends the script.
std::expected<void, ScriptReply> add_appx_package(const std::filesystem::path& machine, std::string_view script_name,
                                                  const std::filesystem::path& package, bool force_shutdown);

// The checks every deployment makes before it changes anything, in Windows' order: the file,
// the deployment services, the manifest and signature (trusted, and by the manifest's
// publisher), the sideloading policy, the processor. Gives the package as the deployment
// names it, with its app ids; the error is the reply that ends the script.
struct DeployablePackage {
  AppxPackage package;
  std::uint64_t unpacked_size = 0;  // what unpacking it writes
};
std::expected<DeployablePackage, ScriptReply> check_deployable(const std::filesystem::path& machine,
                                                        std::string_view script_name, std::string_view cmdlet,
                                                        const std::filesystem::path& package);
// Unpacking the package needs its unpacked size free on the system drive (SystemDrive, else C:,
// as drives.json describes it); the error is the reply that ends the script.
std::expected<void, ScriptReply> check_staging_space(const DeployablePackage& package, std::string_view cmdlet);

// "CMDLET : Deployment failed with HRESULT: H, TEXT", the detail line Windows adds below it
// when there is one, and the note, on standard error.
ScriptReply cmdlet_deployment_failure(std::string_view cmdlet, std::string_view hresult, std::string_view text,
                                      std::string_view detail = {});
// "Add-AppxPackage : Deployment failed with HRESULT: H, TEXT" and its note, on standard error.
ScriptReply deployment_failure(std::string_view hresult, std::string_view text);

}  // namespace winsim::powershell
