#pragma once
// The PowerShell scripts of the uninstallation. None of them carries outside text except the
// data root of the app-data clean-up, which is quoted.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qn::install {

// Removes the package for every account and its provisioned copy, then prints REMOVED only
// when neither is left.
inline constexpr std::string_view k_removal_script =
    "$ErrorActionPreference = 'Stop'\n"
    "            function Get-QuillonInstalled {\n"
    "                Get-AppxPackage -Name 'Ostrel.Pavik' -AllUsers |\n"
    "                    Where-Object { $_.PackageFamilyName -eq 'Ostrel.Pavik_7h3mwtk5r9fe1' }\n"
    "            }\n"
    "            function Get-QuillonProvisioned {\n"
    "                Get-AppxProvisionedPackage -Online |\n"
    "                    Where-Object { $_.PackageName -like 'Ostrel.Pavik_*_7h3mwtk5r9fe1' }\n"
    "            }\n"
    "            Get-QuillonInstalled | ForEach-Object { Remove-AppxPackage -AllUsers -Package $_.PackageFullName "
    "-ErrorAction Stop }\n"
    "            Get-QuillonProvisioned | ForEach-Object { Remove-AppxProvisionedPackage -Online -PackageName "
    "$_.PackageName -ErrorAction Stop | Out-Null }\n"
    "            if ((Get-QuillonInstalled) -or (Get-QuillonProvisioned)) { throw 'Ostrel.Pavik still present' }\n"
    "            Write-Output 'REMOVED'";

// Deletes the app's sandbox service when it exists; a missing service is nothing to do.
inline constexpr std::string_view k_sandbox_service_script =
    "$ErrorActionPreference = 'Stop'\n"
    "            if (Get-Service -Name 'PavikSandboxService.Ostrel.Pavik' -ErrorAction SilentlyContinue) {\n"
    "                sc.exe delete 'PavikSandboxService.Ostrel.Pavik'\n"
    "                if ($LASTEXITCODE -ne 0) { exit 1 }\n"
    "            }";

// The data root of the app-data clean-up as a PowerShell expression: the data directory an
// elevated copy was handed (quoted), else the current account's $env:LOCALAPPDATA.
std::string app_data_root_expression(const std::optional<std::filesystem::path>& data_dir_override);

// Deletes <root>\Packages\<family name>. The folder lies where the user can write and the
// script runs as an administrator, so a link there is refused, and the folder is deleted by
// .NET's Directory.Delete, which removes links inside it without following them (Remove-Item
// -Recurse of Windows PowerShell 5.1 walks into directory links and junctions).
std::string app_data_script(std::string_view root_expression);

}  // namespace qn::install
