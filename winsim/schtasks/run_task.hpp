#pragma once
// `winsim run-task NAME`: fires a stored task as Task Scheduler would, for real.
#include <filesystem>
#include <string>

namespace winsim::schtasks {

// Starts the task's first action as the machine's user: its Command with its Arguments split
// by the Windows rules, the logon environment of that user, System32 as working folder. The
// program replaces this process, so whoever waits for `winsim run-task` waits for the task's
// program and can end it by this process's id. Returns only when it cannot start (exit code
// 1, the reason on standard error).
int run_task(const std::filesystem::path& machine, const std::string& name);

}  // namespace winsim::schtasks
