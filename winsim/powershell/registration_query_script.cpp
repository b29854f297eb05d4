#include "registration_query_script.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "script_form.hpp"
#include "sim_store.hpp"
#include "state/appx_packages.hpp"

namespace winsim::powershell {
namespace {

constexpr std::string_view k_name = "query-registration";

// [version]: two to four parts of decimal numbers that fit in 32-bit signed integers;
// missing parts sort lowest.
std::optional<std::vector<long>> as_system_version(std::string_view text) {
  std::vector<long> parts;
  for (;;) {
    const auto dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    long value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size() || value < 0 || value > 2147483647) {
      return std::nullopt;
    }
    parts.push_back(value);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
  parts.resize(4, -1);
  return parts;
}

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
  const std::string& name_pattern = (*form)[0];
  const std::string& family = (*form)[1];

  auto packages = user_packages(call.machine, qn::platform::sim::current_user());
  if (!packages) return script_misfit(k_name, packages.error());

  const AppxPackage* newest = nullptr;
  std::vector<long> newest_version;
  for (const auto& package : *packages) {
    auto named = ps_like(package.name, name_pattern);
    if (!named) return script_misfit(k_name, named.error());
    if (!*named || !same_ignoring_case(package.family_name, family)) continue;
    auto version = as_system_version(package.version);
    if (!version) {
      return ps_error(fmt::format("Sort-Object : Cannot convert value \"{}\" to type \"System.Version\". Error: "
                                  "\"Input string was not in a correct format.\"",
                                  package.version));
    }
    if (newest == nullptr || *version > newest_version) {
      newest = &package;
      newest_version = std::move(*version);
    }
  }
  return ScriptReply{0, ps_line(newest != nullptr ? newest->full_name : "ABSENT"), ""};
}

}  // namespace winsim::powershell
