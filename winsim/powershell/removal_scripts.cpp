#include "removal_scripts.hpp"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "platform/env.hpp"
#include "platform/file_moves.hpp"
#include "platform/process.hpp"
#include "platform/registry.hpp"
#include "platform/system_facts.hpp"
#include "ps_literals.hpp"
#include "script_form.hpp"
#include "sim_files_in_use.hpp"
#include "state/appx_packages.hpp"

namespace winsim::powershell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_packages_name = "remove-app-packages";
constexpr std::string_view k_service_name = "remove-sandbox-service";
constexpr std::string_view k_data_name = "remove-app-data";

// -like with a pattern already known to be one ps_like accepts.
bool like(std::string_view text, std::string_view pattern) { return ps_like(text, pattern).value_or(false); }

// What Windows PowerShell reports when -AllUsers or -Online is asked for without elevation.
constexpr std::string_view k_needs_elevation =
    "Get-AppxPackage : The requested operation requires elevation.";

// .NET names the file it could not delete; only a running image is refused that way here.
std::string directory_delete_message(const fs::path& folder, const std::error_code& error) {
  if (error == qn::platform::sim::image_in_use_error()) {
    const auto image = qn::platform::sim::RunningImages::of_current_machine().image_inside(folder);
    return fmt::format("Access to the path '{}' is denied.", image.value_or(folder.filename().string()));
  }
  return error.message();
}

}  // namespace

ScriptReply remove_app_packages(const ScriptCall& call) {
  auto form = match_script_form(
      call.script,
      {"$ErrorActionPreference = 'Stop'\n"
       "            function Get-QuillonInstalled {\n"
       "                Get-AppxPackage -Name ",
       " -AllUsers |\n"
       "                    Where-Object { $_.PackageFamilyName -eq ",
       " }\n"
       "            }\n"
       "            function Get-QuillonProvisioned {\n"
       "                Get-AppxProvisionedPackage -Online |\n"
       "                    Where-Object { $_.PackageName -like ",
       " }\n"
       "            }\n"
       "            Get-QuillonInstalled | ForEach-Object { Remove-AppxPackage -AllUsers -Package $_.PackageFullName "
       "-ErrorAction Stop }\n"
       "            Get-QuillonProvisioned | ForEach-Object { Remove-AppxProvisionedPackage -Online -PackageName "
       "$_.PackageName -ErrorAction Stop | Out-Null }\n"
       "            if ((Get-QuillonInstalled) -or (Get-QuillonProvisioned)) { throw 'Ostrel.Pavik still present' }\n"
       "            Write-Output 'REMOVED'"});
  if (!form) return script_misfit(k_packages_name, form.error());
  const std::string& name_pattern = (*form)[0];
  const std::string& family = (*form)[1];
  const std::string& provisioned_pattern = (*form)[2];
  for (const std::string& pattern : {name_pattern, provisioned_pattern}) {
    if (auto valid = ps_like("", pattern); !valid) return script_misfit(k_packages_name, valid.error());
  }
  if (!qn::platform::is_user_an_admin()) return ps_error(k_needs_elevation);

  auto installed = [&](const AppxPackage& package) {
    return like(package.name, name_pattern) && equals_ascii_ci(package.family_name, family);
  };
  auto provisioned = [&](const AppxPackage& package) { return like(package.full_name, provisioned_pattern); };
  if (auto removed = unregister_packages(call.machine, installed); !removed) {
    return script_misfit(k_packages_name, removed.error());
  }
  if (auto removed = unprovision_packages(call.machine, provisioned); !removed) {
    return script_misfit(k_packages_name, removed.error());
  }
  return ScriptReply{0, ps_line("REMOVED"), ""};
}

ScriptReply remove_sandbox_service(const ScriptCall& call) {
  auto form = match_script_form(call.script, {"$ErrorActionPreference = 'Stop'\n"
                                              "            if (Get-Service -Name ",
                                              " -ErrorAction SilentlyContinue) {\n"
                                              "                sc.exe delete ",
                                              "\n"
                                              "                if ($LASTEXITCODE -ne 0) { exit 1 }\n"
                                              "            }"});
  if (!form) return script_misfit(k_service_name, form.error());
  const std::string& queried = (*form)[0];
  const std::string& deleted = (*form)[1];
  if (queried != deleted) return script_misfit(k_service_name, "it queries one service and deletes another");

  // A service is its key; Get-Service needs no rights to find it.
  const std::string key = fmt::format("SYSTEM\\CurrentControlSet\\Services\\{}", queried);
  if (!qn::platform::open_registry_key(qn::platform::Hive::local_machine, key)) {
    return ScriptReply{0, "", ""};
  }
  // PowerShell finds sc.exe in System32, the stand-in of the machine, and prints its output.
  const auto root = qn::platform::get_env("SystemRoot");
  const fs::path sc = fs::path(root.value_or("")) / "System32" / "sc.exe";
  auto run = qn::platform::run_and_capture(qn::platform::ProcessLaunch{sc, {"delete", deleted}, {}});
  if (!run) {
    return ps_error("sc.exe : The term 'sc.exe' is not recognized as the name of a cmdlet, function, script file, "
                    "or operable program.");
  }
  return ScriptReply{run->status == 0 ? 0 : 1, run->stdout_bytes, run->stderr_bytes};
}

ScriptReply remove_app_data(const ScriptCall& call) {
  constexpr std::string_view k_head =
      "$ErrorActionPreference = 'Stop'\n"
      "                $path = Join-Path ";
  constexpr std::string_view k_env_root = "$env:LOCALAPPDATA";
  std::string_view script = call.script;
  if (!script.starts_with(k_head)) return script_misfit(k_data_name, "it does not begin as the product's form");
  script.remove_prefix(k_head.size());

  std::string root;
  if (script.starts_with(k_env_root)) {
    root = qn::platform::get_env("LOCALAPPDATA").value_or("");
    script.remove_prefix(k_env_root.size());
  } else {
    auto literal = read_ps_literal(script, 0);
    if (!literal) return script_misfit(k_data_name, "the data root is not a literal the product writes: " + literal.error());
    root = literal->value;
    script.remove_prefix(literal->end);
  }
  auto form = match_script_form(
      script, {" ",
               "\n"
               "                $item = Get-Item -LiteralPath $path -Force -ErrorAction SilentlyContinue\n"
               "                if ($item -and ($item.Attributes -band [IO.FileAttributes]::ReparsePoint)) { throw "
               "'App data path is a link' }\n"
               "                if ($item -is [IO.DirectoryInfo]) { [IO.Directory]::Delete($item.FullName, $true) } "
               "elseif ($item) { Remove-Item -LiteralPath $path -Force }\n"
               "                if (Test-Path -LiteralPath $path) { throw 'App data still present' }"});
  if (!form) return script_misfit(k_data_name, form.error());
  std::string child = (*form)[0];
  std::replace(child.begin(), child.end(), '\\', '/');
  if (root.empty()) return ps_error("Join-Path : Cannot bind argument to parameter 'Path' because it is an empty string.");
  const fs::path path = fs::path(root) / child;

  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (fs::is_symlink(status)) return ps_error("App data path is a link");
  if (fs::is_directory(status)) {
    // Links inside are removed as links, never followed; a file a process runs from stays,
    // with the folders holding it, and the rest goes, as Directory.Delete leaves them.
    if (auto removed = qn::platform::remove_tree(path); !removed) {
      return ps_error(fmt::format("Exception calling \"Delete\" with \"2\" argument(s): \"{}\"",
                                  directory_delete_message(path, removed.error())));
    }
  } else if (fs::exists(status)) {
    if (auto removed = qn::platform::remove_file(path); !removed) {
      return ps_error(fmt::format("Remove-Item : {}", removed.error().message()));
    }
  }
  if (fs::exists(fs::symlink_status(path, error))) return ps_error("App data still present");
  return ScriptReply{0, "", ""};
}

}  // namespace winsim::powershell
