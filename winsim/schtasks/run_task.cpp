#include "schtasks/run_task.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "powershell/windows_args.hpp"
#include "sim_store.hpp"
#include "state/logon_environment.hpp"
#include "state/scheduled_tasks.hpp"

namespace winsim::schtasks {
namespace {

namespace sim = qn::platform::sim;

int refuse(std::string_view why) {
  std::fputs(fmt::format("winsim run-task: {}\n", why).c_str(), stderr);
  return 1;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

int run_task(const std::filesystem::path& machine, const std::string& name) {
  auto task = find_task(machine, name);
  if (!task) return refuse(task.error());
  if (!*task) return refuse(fmt::format("no task named \"{}\"", name));
  const TaskAction& action = (*task)->actions.front();
  auto environment = logon_environment(machine, sim::user_of(machine));
  if (!environment) return refuse("the machine's environment cannot be read: " + environment.error());

  std::vector<std::string> argv{action.command};
  for (auto& arg : powershell::split_windows_arguments(action.arguments)) argv.push_back(std::move(arg));
  nlohmann::json entry = {
      {"program", "task-scheduler"}, {"task", (*task)->name}, {"command", action.command},
      {"argv", argv},                {"pid", ::getpid()},
  };
  if (auto journaled = sim::append_journal(machine, entry); !journaled) return refuse(journaled.error());

  const std::filesystem::path system32 = machine / "Windows" / "System32";
  if (::chdir(system32.c_str()) != 0) return refuse(fmt::format("cannot enter {}: {}", system32.string(), std::strerror(errno)));
  auto arg_pointers = pointers(argv);
  auto env_pointers = pointers(*environment);
  ::execve(action.command.c_str(), arg_pointers.data(), env_pointers.data());
  return refuse(fmt::format("cannot start {}: {}", action.command, std::strerror(errno)));
}

}  // namespace winsim::schtasks
