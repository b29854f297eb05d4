#pragma once
// Write-Output (Resolve-Path -LiteralPath <literal>).Path: the smallest script that carries
// a quoted path through PowerShell and back, so that the quoting of paths can be checked
// end to end.
#include <string_view>

#include "script_table.hpp"

namespace winsim::powershell {

inline constexpr std::string_view k_resolve_path_marker = "(Resolve-Path -LiteralPath ";

// Prints the full path when it exists, else fails as Resolve-Path does.
ScriptReply resolve_literal_path(const ScriptCall& call);

}  // namespace winsim::powershell
