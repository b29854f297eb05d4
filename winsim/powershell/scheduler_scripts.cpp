#include "scheduler_scripts.hpp"

#include <cstdlib>

#include "platform/ascii_case.hpp"
#include "script_form.hpp"
#include "sim_store.hpp"
#include "state/scheduled_tasks.hpp"

namespace winsim::powershell {
namespace {

namespace sim = qn::platform::sim;

constexpr std::string_view k_default_sid = "S-1-5-21-3623811015-3361044348-30300820-1001";

std::string path_key(std::string_view path) {
  std::string key;
  for (char c : path) key += c == '\\' ? '/' : qn::platform::ascii_lower(c);
  return key;
}

}  // namespace

ScriptReply print_user_sid(const ScriptCall& call) {
  if (call.script != k_user_sid_marker) return script_misfit("user-sid", "it is not the one-line identity query");
  const auto fact = sim::machine_fact("sid");
  const std::string sid = fact && fact->is_string() ? fact->get<std::string>() : std::string(k_default_sid);
  return ScriptReply{0, sid.empty() ? std::string() : ps_line(sid), ""};
}

ScriptReply remove_legacy_task(const ScriptCall& call) {
  constexpr std::string_view k_name = "remove-legacy-task";
  auto form = match_script_form(
      call.script,
      {"\n            $task = Get-ScheduledTask -TaskPath ", " -TaskName ",
       " -ErrorAction SilentlyContinue\n            $exe = Join-Path $env:LOCALAPPDATA ",
       "\n            if ($task -and $task.Actions.Count -eq 1 -and $task.Actions[0].Execute -eq $exe) {\n"
       "                $task | Unregister-ScheduledTask -Confirm:$false\n            }"});
  if (!form) return script_misfit(k_name, form.error());
  if ((*form)[0] != "\\") return script_misfit(k_name, "the task path is not the root folder");
  const std::string& task_name = (*form)[1];
  const char* local_app_data = std::getenv("LOCALAPPDATA");
  const std::string exe = std::string(local_app_data ? local_app_data : "") + "\\" + (*form)[2];

  auto task = find_task(call.machine, task_name);
  if (!task) return ps_error(task.error());
  if (!*task) return ScriptReply{};
  const auto& actions = (*task)->actions;
  if (actions.size() == 1 && path_key(actions.front().command) == path_key(exe)) {
    if (auto deleted = delete_task(call.machine, task_name); !deleted) return ps_error(deleted.error());
  }
  return ScriptReply{};
}

}  // namespace winsim::powershell
