/*
 * Pins the exact text of the PowerShell scripts used for uninstalling and the quoting of paths
 * placed in them. The expected texts are put together with lines and indent, so one changed blank
 * or line break fails a test. app_data_root_expression returns a finished PowerShell expression
 * and app_data_script inserts it as it is, so the quoting must be complete before that call.
 */
#include "install/uninstall_scripts.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

// Puts a newline between parts but none at the end: "a" and "b" give "a\nb". A part may itself
// hold several lines, as tail does further down.
std::string lines(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (auto part : parts) {
    if (!text.empty()) text += '\n';
    text += part;
  }
  return text;
}

std::string indent(int blanks, std::string_view line) { return std::string(blanks, ' ') + std::string(line); }

TEST(UninstallScripts, TheRemovalScriptIsThirteenIndentedLines) {
  // REMOVED is written last, after both lists have been queried again and found empty; anything
  // left makes the script throw first. The filters include the publisher's part of the name, so a
  // package of the same name from another publisher does not match.
  EXPECT_EQ(install::k_removal_script,
            lines({"$ErrorActionPreference = 'Stop'",
                   indent(12, "function Get-QuillonInstalled {"),
                   indent(16, "Get-AppxPackage -Name 'Ostrel.Pavik' -AllUsers |"),
                   indent(20, "Where-Object { $_.PackageFamilyName -eq 'Ostrel.Pavik_7h3mwtk5r9fe1' }"),
                   indent(12, "}"),
                   indent(12, "function Get-QuillonProvisioned {"),
                   indent(16, "Get-AppxProvisionedPackage -Online |"),
                   indent(20, "Where-Object { $_.PackageName -like 'Ostrel.Pavik_*_7h3mwtk5r9fe1' }"),
                   indent(12, "}"),
                   indent(12, "Get-QuillonInstalled | ForEach-Object { Remove-AppxPackage -AllUsers -Package "
                              "$_.PackageFullName -ErrorAction Stop }"),
                   indent(12, "Get-QuillonProvisioned | ForEach-Object { Remove-AppxProvisionedPackage -Online "
                              "-PackageName $_.PackageName -ErrorAction Stop | Out-Null }"),
                   indent(12, "if ((Get-QuillonInstalled) -or (Get-QuillonProvisioned)) { throw 'Ostrel.Pavik "
                              "still present' }"),
                   indent(12, "Write-Output 'REMOVED'")}));
}

TEST(UninstallScripts, TheSandboxServiceScriptIsFiveIndentedLines) {
  // A failing sc.exe raises no PowerShell error by itself, so its exit code has to be tested for
  // the script to fail.
  EXPECT_EQ(install::k_sandbox_service_script,
            lines({"$ErrorActionPreference = 'Stop'",
                   indent(12, "if (Get-Service -Name 'PavikSandboxService.Ostrel.Pavik' -ErrorAction SilentlyContinue) {"),
                   indent(16, "sc.exe delete 'PavikSandboxService.Ostrel.Pavik'"),
                   indent(16, "if ($LASTEXITCODE -ne 0) { exit 1 }"), indent(12, "}")}));
}

TEST(UninstallScripts, TheDataRootIsTheQuotedOverrideOrTheAccountsOwnFolder) {
  // Without an override the variable stays unquoted, so PowerShell expands it when the script
  // runs.
  EXPECT_EQ(install::app_data_root_expression(std::nullopt), "$env:LOCALAPPDATA");
  EXPECT_EQ(install::app_data_root_expression(std::filesystem::path(R"(C:\Users\Ann Lee\AppData\Local)")),
            R"('C:\Users\Ann Lee\AppData\Local')");
  EXPECT_EQ(install::app_data_root_expression(std::filesystem::path(R"(C:\Users\O'Brien\AppData\Local)")),
            R"('C:\Users\O''Brien\AppData\Local')");
  // PowerShell also accepts the curly quote U+2019 as a single quote, so it is doubled like the
  // plain one. The $ needs no escape because single-quoted text is not expanded.
  EXPECT_EQ(install::app_data_root_expression(std::filesystem::path("C:\\Users\\Ann\u2019s\\$x")), "'C:\\Users\\Ann\u2019\u2019s\\$x'");
}

TEST(UninstallScripts, TheAppDataScriptRefusesALinkAndDeletesWithoutFollowingLinks) {
  // The link check has to come before the deletion. When nothing is at the path, $item is null,
  // both branches are skipped and the script succeeds.
  const std::string tail = lines({
      indent(16, "$item = Get-Item -LiteralPath $path -Force -ErrorAction SilentlyContinue"),
      indent(16, "if ($item -and ($item.Attributes -band [IO.FileAttributes]::ReparsePoint)) { throw 'App data path "
                 "is a link' }"),
      indent(16, "if ($item -is [IO.DirectoryInfo]) { [IO.Directory]::Delete($item.FullName, $true) } elseif ($item) "
                 "{ Remove-Item -LiteralPath $path -Force }"),
      indent(16, "if (Test-Path -LiteralPath $path) { throw 'App data still present' }"),
  });
  EXPECT_EQ(install::app_data_script("$env:LOCALAPPDATA"),
            lines({"$ErrorActionPreference = 'Stop'",
                   indent(16, "$path = Join-Path $env:LOCALAPPDATA 'Packages\\Ostrel.Pavik_7h3mwtk5r9fe1'"), tail}));
  EXPECT_EQ(install::app_data_script(install::app_data_root_expression(std::filesystem::path(R"(D:\It's mine)"))),
            lines({"$ErrorActionPreference = 'Stop'",
                   indent(16, R"($path = Join-Path 'D:\It''s mine' 'Packages\Ostrel.Pavik_7h3mwtk5r9fe1')"), tail}));
}

}  // namespace
}  // namespace qn
