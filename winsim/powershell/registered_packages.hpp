#pragma once
// The product's registration pipeline, `Get-AppxPackage -Name N | Where-Object {
// $_.PackageFamilyName -eq F } | Sort-Object { [version]$_.Version } -Descending |
// Select-Object -First 1`, as the scripts that hold it evaluate it.
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "script_table.hpp"
#include "state/appx_packages.hpp"

namespace winsim::powershell {

// The newest package of the current user whose name matches the -like pattern and whose
// family is F (ignoring case). The error is the reply the script ends with: a version the
// sort cannot convert, or (for `script_name`) a state it cannot read.
std::expected<std::optional<AppxPackage>, ScriptReply> newest_registration(const std::filesystem::path& machine,
                                                                          std::string_view script_name,
                                                                          std::string_view name_pattern,
                                                                          std::string_view family);

}  // namespace winsim::powershell
