#include "registration_query_script.hpp"

#include "registered_packages.hpp"
#include "script_form.hpp"

namespace winsim::powershell {
namespace {

constexpr std::string_view k_name = "query-registration";

}  // namespace

ScriptReply query_registration(const ScriptCall& call) {
  auto form = match_script_form(
      call.script,
      {"\n"
       "        $ErrorActionPreference = 'Stop'\n"
       "        $pkg = Get-AppxPackage -Name ",
       " | Where-Object { $_.PackageFamilyName -eq ",
       " } | Sort-Object { [version]$_.Version } -Descending | Select-Object -First 1\n"
       "        if ($pkg) { Write-Output $pkg.PackageFullName } else { Write-Output 'ABSENT' }\n"
       "    "});
  if (!form) return script_misfit(k_name, form.error());

  auto newest = newest_registration(call.machine, k_name, (*form)[0], (*form)[1]);
  if (!newest) return newest.error();
  return ScriptReply{0, ps_line(*newest ? (*newest)->full_name : "ABSENT"), ""};
}

}  // namespace winsim::powershell
