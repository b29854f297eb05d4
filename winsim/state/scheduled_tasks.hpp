#pragma once
// The Task Scheduler library of the simulated machine (`tasks.json`): each task by its name
// in the root folder, with the definition bytes as imported and the one action read from them.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winsim {

struct TaskAction {
  std::string command;    // the Exec's Command, entities resolved
  std::string arguments;  // its Arguments, entities resolved
};

struct ScheduledTask {
  std::string name;
  std::string definition;  // the file's bytes, as imported
  std::vector<TaskAction> actions;
};

// A definition as Task Scheduler accepts it: UTF-16 little-endian behind its byte-order mark,
// well-formed, a Task root with at least one Exec action. Otherwise the text schtasks prints.
std::expected<std::vector<TaskAction>, std::string> read_task_definition(std::string_view bytes);

// Task names compare ignoring ASCII case, as Windows compares them.
std::expected<std::optional<ScheduledTask>, std::string> find_task(const std::filesystem::path& machine,
                                                                   std::string_view name);
std::expected<std::vector<ScheduledTask>, std::string> list_tasks(const std::filesystem::path& machine);
std::expected<void, std::string> store_task(const std::filesystem::path& machine, const ScheduledTask& task);
// False when there was no such task.
std::expected<bool, std::string> delete_task(const std::filesystem::path& machine, std::string_view name);

}  // namespace winsim
