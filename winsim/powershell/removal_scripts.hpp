#pragma once
// The product's uninstallation scripts: removing the app's packages for every account and
// their provisioned copies, deleting its sandbox service through sc.exe, and deleting the
// app's data folder of an account.
#include <string_view>

#include "script_table.hpp"

namespace winsim::powershell {

inline constexpr std::string_view k_remove_packages_marker = "Remove-AppxProvisionedPackage -Online ";
inline constexpr std::string_view k_remove_service_marker = "sc.exe delete ";
inline constexpr std::string_view k_remove_app_data_marker = "throw 'App data still present'";

ScriptReply remove_app_packages(const ScriptCall& call);
ScriptReply remove_sandbox_service(const ScriptCall& call);
ScriptReply remove_app_data(const ScriptCall& call);

}  // namespace winsim::powershell
