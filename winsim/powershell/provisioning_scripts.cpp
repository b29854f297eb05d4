#include "provisioning_scripts.hpp"

#include <sys/stat.h>

#include <string>

#include <fmt/format.h>

#include "appx_deployment.hpp"
#include "platform/system_facts.hpp"
#include "script_form.hpp"
#include "state/appx_packages.hpp"

namespace winsim::powershell {
namespace {

constexpr std::string_view k_query_name = "query-provisioned";
constexpr std::string_view k_add_name = "add-provisioned-package";
constexpr std::string_view k_add_cmdlet = "Add-AppxProvisionedPackage";

// What Windows PowerShell reports when -Online is asked for without elevation.
std::string needs_elevation(std::string_view cmdlet) {
  return fmt::format("{} : The requested operation requires elevation.", cmdlet);
}

bool is_regular(const std::filesystem::path& path) {
  struct stat facts {};
  return ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

}  // namespace

ScriptReply query_provisioned_versions(const ScriptCall& call) {
  auto form = match_script_form(
      call.script, {"$ErrorActionPreference='Stop'\n"
                    "        $packages = @(Get-AppxProvisionedPackage -Online | Where-Object { $_.PackageName -like ",
                    " })\n"
                    "        if (!$packages.Count) { Write-Output 'ABSENT' }\n"
                    "        else { foreach ($pkg in $packages) { Write-Output ([string]$pkg.Version) } }"});
  if (!form) return script_misfit(k_query_name, form.error());
  const std::string& pattern = (*form)[0];
  if (auto valid = ps_like("", pattern); !valid) return script_misfit(k_query_name, valid.error());
  if (!qn::platform::is_user_an_admin()) return ps_error(needs_elevation("Get-AppxProvisionedPackage"));

  auto packages = provisioned_packages(call.machine);
  if (!packages) return script_misfit(k_query_name, packages.error());
  std::string out;
  for (const auto& package : *packages) {
    // A provisioned package's PackageName is its full name.
    if (ps_like(package.full_name, pattern).value_or(false)) out += ps_line(package.version);
  }
  return ScriptReply{0, out.empty() ? ps_line("ABSENT") : out, ""};
}

ScriptReply add_provisioned_package(const ScriptCall& call) {
  auto form = match_script_form(call.script, {"Add-AppxProvisionedPackage -Online -PackagePath ", " -LicensePath ",
                                              " -ErrorAction Stop"});
  if (!form) return script_misfit(k_add_name, form.error());
  const std::filesystem::path package = (*form)[0];
  const std::filesystem::path license = (*form)[1];
  if (!qn::platform::is_user_an_admin()) return ps_error(needs_elevation(k_add_cmdlet));
  if (!is_regular(license)) {
    return ps_error(fmt::format("{} : The system cannot find the file specified. ({})", k_add_cmdlet, license.string()));
  }
  auto incoming = check_deployable(call.machine, k_add_name, k_add_cmdlet, package);
  if (!incoming) return incoming.error();
  if (auto room = check_staging_space(*incoming, k_add_cmdlet); !room) return room.error();

  // A newly provisioned version takes the place of the family's earlier one.
  auto removed = unprovision_packages(call.machine, [&](const AppxPackage& existing) {
    return equals_ascii_ci(existing.family_name, incoming->package.family_name);
  });
  if (!removed) return script_misfit(k_add_name, removed.error());
  if (auto stored = provision_package(call.machine, incoming->package); !stored) return script_misfit(k_add_name, stored.error());
  return ScriptReply{0, ps_line("") + ps_line("Path          :") + ps_line("Online        : True") +
                            ps_line("RestartNeeded : False"),
                     ""};
}

}  // namespace winsim::powershell
