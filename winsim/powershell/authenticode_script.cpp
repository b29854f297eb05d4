#include "authenticode_script.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "file_signature.hpp"
#include "ps_json.hpp"
#include "script_form.hpp"

namespace winsim::powershell {
namespace {

constexpr std::string_view k_name = "authenticode-signature";
constexpr std::string_view k_cmdlet = "Get-AuthenticodeSignature";

}  // namespace

ScriptReply read_authenticode_signature(const ScriptCall& call) {
  auto form = match_script_form(
      call.script,
      {"$ErrorActionPreference = 'Stop'; Import-Module Microsoft.PowerShell.Security -ErrorAction Stop; "
       "$s = Get-AuthenticodeSignature -LiteralPath ",
       "; [pscustomobject]@{ Status = [string]$s.Status; Subject = [string]$s.SignerCertificate.Subject; "
       "Issuer = [string]$s.SignerCertificate.Issuer } | ConvertTo-Json -Compress"});
  if (!form) return script_misfit(k_name, form.error());

  auto signature = read_literal_path_signature(call.machine, k_name, k_cmdlet, (*form)[0]);
  if (!signature) return signature.error();
  // Without a signer certificate both names convert from $null to the empty text.
  return ScriptReply{0,
                     ps_line(fmt::format("{{\"Status\":{},\"Subject\":{},\"Issuer\":{}}}", ps_json_string(signature->status),
                                         ps_json_string(signature->subject), ps_json_string(signature->issuer))),
                     ""};
}

}  // namespace winsim::powershell
