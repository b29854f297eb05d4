#include "diagnostics_scripts.hpp"

#include "file_signature.hpp"
#include "script_form.hpp"

namespace winsim::powershell {
namespace {

constexpr std::string_view k_cmdlet = "Get-AuthenticodeSignature";

}  // namespace

// The simulated Windows always has the Security and Appx modules; `winsim fail ps-components`
// takes them away for a test.
ScriptReply check_ps_components(const ScriptCall& call) {
  auto form = match_script_form(call.script, {"$ErrorActionPreference='Stop'; Import-Module Microsoft.PowerShell.Security; "
                                              "Get-Command Get-AuthenticodeSignature,Get-AppxPackage,Add-AppxPackage | "
                                              "Out-Null; Write-Output 'READY'"});
  if (!form) return script_misfit("ps-components", form.error());
  return ScriptReply{0, ps_line("READY"), ""};
}

ScriptReply check_self_signature(const ScriptCall& call) {
  constexpr std::string_view k_name = "self-signature";
  auto form = match_script_form(call.script,
                                {"$ErrorActionPreference='Stop'; $s=Get-AuthenticodeSignature -LiteralPath ",
                                 "; if ($s.Status -eq 'Valid' -and $s.SignerCertificate) { 'VALID' } "
                                 "elseif ($s.Status -eq 'NotSigned') { 'UNSIGNED' }"});
  if (!form) return script_misfit(k_name, form.error());
  auto signature = read_literal_path_signature(call.machine, k_name, k_cmdlet, (*form)[0]);
  if (!signature) return signature.error();
  // A valid status always comes with its signer certificate; any other status prints nothing.
  if (signature->status == "Valid" && !signature->subject.empty()) return ScriptReply{0, ps_line("VALID"), ""};
  if (signature->status == "NotSigned") return ScriptReply{0, ps_line("UNSIGNED"), ""};
  return ScriptReply{0, "", ""};
}

}  // namespace winsim::powershell
