#pragma once
// The served app's packages provisioned for every account of the machine: reading their
// versions back and adding one with its offline licence.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"
#include "core/powershell_runner.hpp"

namespace qn {
class App;
}

namespace qn::install {

// Lists the provisioned versions of the served app, one per line, or ABSENT.
inline constexpr std::string_view k_query_provisioned_script =
    "$ErrorActionPreference='Stop'\n"
    "        $packages = @(Get-AppxProvisionedPackage -Online | Where-Object { $_.PackageName -like "
    "'Ostrel.Pavik_*_7h3mwtk5r9fe1' })\n"
    "        if (!$packages.Count) { Write-Output 'ABSENT' }\n"
    "        else { foreach ($pkg in $packages) { Write-Output ([string]$pkg.Version) } }";

// The highest version the script's run names, none for ABSENT; PROVISION_CHECK for a failed
// run, an empty answer or a line that is no package version.
Result<std::optional<std::string>> read_provisioned_output(const ProcessOutput& output);

// The highest provisioned version of the served app, or none.
Result<std::optional<std::string>> query_provisioned_versions();

// Whether exactly `target` is provisioned: a higher provisioned version is the deployment
// error of a newer version, an unparsable one REGISTRATION_UNKNOWN.
Result<bool> compare_provisioned_version(std::string_view target);

// The one-line Add-AppxProvisionedPackage script for the two files.
std::string add_provisioned_script(const std::filesystem::path& package, const std::filesystem::path& license);

// Runs the script once; a failed run is the mapped deployment error of its output.
Result<void> add_provisioned_package(const std::filesystem::path& package, const std::filesystem::path& license);

// add_provisioned_package, retried once after switching local sideloading on when that switch
// alone refused it (and the caller allows repairs).
Result<void> provision_with_retry(App& app, bool allow_repair, const std::filesystem::path& package,
                                  const std::filesystem::path& license);

}  // namespace qn::install
