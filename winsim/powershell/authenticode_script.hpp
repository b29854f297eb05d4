#pragma once
// The product's package signature script: Get-AuthenticodeSignature on one -LiteralPath,
// printed as one line of compressed JSON with the status and the signer's subject and issuer.
#include <string_view>

#include "script_table.hpp"

namespace winsim::powershell {

inline constexpr std::string_view k_authenticode_marker = "; $s = Get-AuthenticodeSignature -LiteralPath ";

ScriptReply read_authenticode_signature(const ScriptCall& call);

}  // namespace winsim::powershell
