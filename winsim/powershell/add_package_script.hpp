#pragma once
// The product's per-user registration script: an optional pre-check of the registration an
// update replaces, Add-AppxPackage of one package, and the newest registered version read back.
#include <string_view>

#include "script_table.hpp"

namespace winsim::powershell {

inline constexpr std::string_view k_add_package_marker = "Add-AppxPackage -Path ";

ScriptReply add_package_for_user(const ScriptCall& call);

}  // namespace winsim::powershell
