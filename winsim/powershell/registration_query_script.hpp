#pragma once
// The product's registration query: the newest package of a name and family registered for
// the current user, printed as its full name, or ABSENT.
#include <string_view>

#include "script_table.hpp"

namespace winsim::powershell {

inline constexpr std::string_view k_registration_query_marker = "$pkg = Get-AppxPackage -Name ";

ScriptReply query_registration(const ScriptCall& call);

}  // namespace winsim::powershell
