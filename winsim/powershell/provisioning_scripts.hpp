#pragma once
// The product's machine provisioning scripts: reading back the provisioned versions of the
// served app and provisioning a package with its licence for every account.
#include <string_view>

#include "script_table.hpp"

namespace winsim::powershell {

inline constexpr std::string_view k_query_provisioned_marker = "if (!$packages.Count) { Write-Output 'ABSENT' }";
inline constexpr std::string_view k_add_provisioned_marker = "Add-AppxProvisionedPackage -Online -PackagePath ";

ScriptReply query_provisioned_versions(const ScriptCall& call);
ScriptReply add_provisioned_package(const ScriptCall& call);

}  // namespace winsim::powershell
