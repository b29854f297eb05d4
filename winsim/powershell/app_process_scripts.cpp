#include "app_process_scripts.hpp"

#include <fmt/format.h>

#include "script_form.hpp"
#include "state/processes.hpp"

namespace winsim::powershell {
namespace {

constexpr std::string_view k_count_name = "count-app-processes";
constexpr std::string_view k_stop_name = "stop-app-processes";

// Get-Process shows no path for a process the user may not query, nor for System and Idle.
std::optional<std::string_view> visible_path(const SimProcess& process) {
  if (process.access_denied || process.image.empty()) return std::nullopt;
  return process.image;
}

}  // namespace

ScriptReply count_app_processes(const ScriptCall& call) {
  auto form = match_script_form(
      call.script, {"@(Get-Process -ErrorAction SilentlyContinue | Where-Object { $_.Path -like ", " }).Count"});
  if (!form) return script_misfit(k_count_name, form.error());
  const std::string& pattern = (*form)[0];

  auto processes = list_processes(call.machine);
  if (!processes) return script_misfit(k_count_name, processes.error());
  unsigned count = 0;
  for (const auto& process : *processes) {
    auto path = visible_path(process);
    if (!path) continue;
    auto matches = ps_like(*path, pattern);
    if (!matches) return script_misfit(k_count_name, matches.error());
    if (*matches) ++count;
  }
  return ScriptReply{0, ps_line(std::to_string(count)), ""};
}

ScriptReply stop_app_processes(const ScriptCall& call) {
  auto form = match_script_form(call.script, {"$ErrorActionPreference = 'Stop'\n"
                                              "        Get-Process -ErrorAction SilentlyContinue |\n"
                                              "        Where-Object { $_.Path -like ",
                                              " } |\n"
                                              "        Stop-Process -Force"});
  if (!form) return script_misfit(k_stop_name, form.error());
  const std::string& pattern = (*form)[0];
  if (auto check = ps_like("", pattern); !check) return script_misfit(k_stop_name, check.error());

  // The pipeline stops processes one by one; the first refusal ends the script and leaves
  // those already stopped stopped.
  std::optional<SimProcess> refused;
  auto ended = end_processes(call.machine, [&](const SimProcess& process) {
    if (refused) return false;
    auto path = visible_path(process);
    if (!path || !ps_like(*path, pattern).value_or(false)) return false;
    if (process.protected_process) {
      refused = process;
      return false;
    }
    return true;
  });
  if (!ended) return script_misfit(k_stop_name, ended.error());
  if (refused) {
    return ps_error(fmt::format("Stop-Process : Cannot stop process \"{} ({})\" because of the following error: "
                                "Access is denied",
                                process_name(*refused), refused->pid));
  }
  return ScriptReply{0, "", ""};
}

}  // namespace winsim::powershell
