#pragma once
// The probes the diagnostics report adds to the check list: the PowerShell signature and
// deployment commands, the served app's registration for this user, the cached package, and
// the machine-wide provisioning.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"
#include "core/powershell_runner.hpp"
#include "diagnostics/check_item.hpp"
#include "diagnostics/run_language.hpp"

namespace qn {
class App;
}

namespace qn::diagnostics {

inline constexpr std::string_view k_components_script =
    "$ErrorActionPreference='Stop'; Import-Module Microsoft.PowerShell.Security; Get-Command "
    "Get-AuthenticodeSignature,Get-AppxPackage,Add-AppxPackage | Out-Null; Write-Output 'READY'";

// A run that exited with 0 and printed exactly READY.
bool read_components_answer(const Result<ProcessOutput>& run);
bool probe_ps_components();
EnvCheck components_item(bool available, RunLanguage lang);

// The registered version, none, or the failure of the query.
using RegistrationAnswer = Result<std::optional<std::string>>;
EnvCheck installed_item(const RegistrationAnswer& answer, RunLanguage lang);

// The `cache` item for the machine's own package when a file (not a folder, not a link) is
// there, verified for that architecture; none otherwise.
std::optional<EnvCheck> cache_item(App& app, RunLanguage lang);

// "provisioned" with the version, "absent", "unknown" (the query failed) or, without
// administrator rights, "not_checked" without a query.
struct ProvisioningAnswer {
  std::string_view state = "not_checked";
  std::optional<std::string> version;
};
ProvisioningAnswer probe_provisioning(bool admin);

}  // namespace qn::diagnostics
