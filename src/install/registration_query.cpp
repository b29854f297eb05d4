#include "install/registration_query.hpp"

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/powershell_runner.hpp"
#include "core/ps_quote.hpp"
#include "core/text_util.hpp"
#include "core/utf8.hpp"
#include "install/package_full_name.hpp"
#include "install/served_package.hpp"

namespace qn::install {
namespace {

constexpr Text k_unknown_message{"暂时无法读取本机安装状态", "Could not read the local installation status"};
constexpr Text k_unknown_hint{"请在安装诊断中检查 Windows 部署组件。", "Check Windows deployment components in Diagnostics."};

constexpr std::string_view k_absent = "ABSENT";

CmdError registration_unknown() {
  return CmdError{"REGISTRATION_UNKNOWN", std::string(pick(k_unknown_message)), std::string(pick(k_unknown_hint))};
}

}  // namespace

std::string registration_query_script(std::string_view package_name, std::string_view family_name) {
  return fmt::format(
      "\n"
      "        $ErrorActionPreference = 'Stop'\n"
      "        $pkg = Get-AppxPackage -Name {} | Where-Object {{ $_.PackageFamilyName -eq {} }} | "
      "Sort-Object {{ [version]$_.Version }} -Descending | Select-Object -First 1\n"
      "        if ($pkg) {{ Write-Output $pkg.PackageFullName }} else {{ Write-Output 'ABSENT' }}\n"
      "    ",
      quote_ps_single(package_name), quote_ps_single(family_name));
}

Result<std::optional<std::string>> query_registration() {
  auto output = run_powershell(registration_query_script(k_package_name, k_package_family_name));
  if (!output || output->status != 0) return std::unexpected(registration_unknown());
  const std::string text(trim_ws(from_utf8_lossy(output->stdout_bytes)));
  if (text == k_absent) return std::optional<std::string>();
  auto version = parse_package_full_name(text);
  if (!version) return std::unexpected(registration_unknown());
  return std::optional<std::string>(std::move(*version));
}

}  // namespace qn::install
