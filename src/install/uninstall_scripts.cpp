#include "install/uninstall_scripts.hpp"

#include <fmt/format.h>

#include "core/ps_quote.hpp"
#include "install/served_package.hpp"

namespace qn::install {

std::string app_data_root_expression(const std::optional<std::filesystem::path>& data_dir_override) {
  if (data_dir_override) return quote_ps_single(data_dir_override->string());
  return "$env:LOCALAPPDATA";
}

std::string app_data_script(std::string_view root_expression) {
  return fmt::format(
      "$ErrorActionPreference = 'Stop'\n"
      "                $path = Join-Path {} {}\n"
      "                $item = Get-Item -LiteralPath $path -Force -ErrorAction SilentlyContinue\n"
      "                if ($item -and ($item.Attributes -band [IO.FileAttributes]::ReparsePoint)) {{ throw 'App data "
      "path is a link' }}\n"
      "                if ($item -is [IO.DirectoryInfo]) {{ [IO.Directory]::Delete($item.FullName, $true) }} elseif "
      "($item) {{ Remove-Item -LiteralPath $path -Force }}\n"
      "                if (Test-Path -LiteralPath $path) {{ throw 'App data still present' }}",
      root_expression, quote_ps_single(fmt::format("Packages\\{}", k_package_family_name)));
}

}  // namespace qn::install
