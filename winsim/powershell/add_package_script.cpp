#include "add_package_script.hpp"

#include <optional>
#include <string>
#include <vector>

#include "appx_deployment.hpp"
#include "registered_packages.hpp"
#include "script_form.hpp"
#include "system_version.hpp"

namespace winsim::powershell {
namespace {

constexpr std::string_view k_name = "add-appx-package";

// The registration pipeline, with its two literals (name pattern, family) between the pieces.
constexpr std::string_view k_query_head = " = Get-AppxPackage -Name ";
constexpr std::string_view k_query_family = " | Where-Object { $_.PackageFamilyName -eq ";
constexpr std::string_view k_query_tail = " } | Sort-Object { [version]$_.Version } -Descending | Select-Object -First 1";

struct AddPackageForm {
  std::optional<std::string> target;  // the pre-check's version literal
  std::string path;
  bool force_shutdown = false;
  std::string current_name, current_family;        // the pre-check's query
  std::string registered_name, registered_family;  // the read-back's query
};

// The script as the product writes it with or without the pre-check and the shutdown flag.
std::vector<std::string> pieces_of(bool precheck, bool force) {
  std::vector<std::string> pieces;
  std::string head = "$ErrorActionPreference = 'Stop'\n        ";
  if (precheck) {
    pieces.push_back(head + "$current" + std::string(k_query_head));
    pieces.push_back(std::string(k_query_family));
    pieces.push_back(std::string(k_query_tail) +
                     "\n            if (!$current -or !$current.Version) { Write-Output 'REGISTRATION_CHANGED'; exit 0 }"
                     "\n            $target = [version]");
    head = "\n            if ([version]$current.Version -eq $target) { Write-Output 'CURRENT'; exit 0 }"
           "\n            if ([version]$current.Version -gt $target) { Write-Output 'NEWER'; exit 0 }";
  }
  pieces.push_back(head + "\n        Add-AppxPackage -Path ");
  pieces.push_back(std::string(force ? " -ForceTargetApplicationShutdown" : "") + "\n        $registered" +
                   std::string(k_query_head));
  pieces.push_back(std::string(k_query_family));
  pieces.push_back(std::string(k_query_tail) + "\n        if ($registered) { Write-Output $registered.Version }");
  return pieces;
}

std::expected<AddPackageForm, std::string> read_form(std::string_view script) {
  std::string reasons;
  for (bool precheck : {false, true}) {
    for (bool force : {false, true}) {
      const std::vector<std::string> owned = pieces_of(precheck, force);
      const std::vector<std::string_view> pieces(owned.begin(), owned.end());
      auto literals = match_script_form(script, pieces);
      if (!literals) {
        reasons += (reasons.empty() ? "" : "; ") + literals.error();
        continue;
      }
      AddPackageForm form;
      form.force_shutdown = force;
      std::size_t next = 0;
      if (precheck) {
        form.current_name = (*literals)[next++];
        form.current_family = (*literals)[next++];
        form.target = (*literals)[next++];
      }
      form.path = (*literals)[next++];
      form.registered_name = (*literals)[next++];
      form.registered_family = (*literals)[next++];
      return form;
    }
  }
  return std::unexpected(reasons);
}

// The pre-check's answer, or nothing when the script goes on to Add-AppxPackage.
std::optional<ScriptReply> run_precheck(const ScriptCall& call, const AddPackageForm& form) {
  auto current = newest_registration(call.machine, k_name, form.current_name, form.current_family);
  if (!current) return current.error();
  if (!*current || (*current)->version.empty()) return ScriptReply{0, ps_line("REGISTRATION_CHANGED"), ""};
  auto target = as_system_version(*form.target);
  if (!target) return ps_error(version_conversion_error(*form.target));
  auto registered = as_system_version((*current)->version);
  if (!registered) return ps_error(version_conversion_error((*current)->version));
  if (*registered == *target) return ScriptReply{0, ps_line("CURRENT"), ""};
  if (*registered > *target) return ScriptReply{0, ps_line("NEWER"), ""};
  return std::nullopt;
}

}  // namespace

ScriptReply add_package_for_user(const ScriptCall& call) {
  auto form = read_form(call.script);
  if (!form) return script_misfit(k_name, form.error());

  if (form->target) {
    if (auto answered = run_precheck(call, *form)) return *answered;
  }
  if (auto added = add_appx_package(call.machine, k_name, form->path, form->force_shutdown); !added) return added.error();

  auto registered = newest_registration(call.machine, k_name, form->registered_name, form->registered_family);
  if (!registered) return registered.error();
  return ScriptReply{0, *registered ? ps_line((*registered)->version) : "", ""};
}

}  // namespace winsim::powershell
