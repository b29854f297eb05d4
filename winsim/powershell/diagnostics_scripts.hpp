#pragma once
// The diagnostics' two scripts: whether the signature and deployment cmdlets can be loaded
// (prints READY), and the assistant's check of its own signature (prints VALID, UNSIGNED or
// nothing).
#include <string_view>

#include "script_table.hpp"

namespace winsim::powershell {

inline constexpr std::string_view k_components_marker =
    "Get-Command Get-AuthenticodeSignature,Get-AppxPackage,Add-AppxPackage | Out-Null";
inline constexpr std::string_view k_self_signature_marker = "; $s=Get-AuthenticodeSignature -LiteralPath ";

ScriptReply check_ps_components(const ScriptCall& call);
ScriptReply check_self_signature(const ScriptCall& call);

}  // namespace winsim::powershell
