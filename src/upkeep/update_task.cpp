#include "upkeep/update_task.hpp"

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/path_text.hpp"
#include "core/powershell_runner.hpp"
#include "core/process_error_detail.hpp"
#include "core/settings_store.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "platform/env.hpp"
#include "platform/file.hpp"
#include "platform/os_error.hpp"
#include "upkeep/schtasks_runner.hpp"
#include "upkeep/task_definition.hpp"
#include "upkeep/task_name.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;

constexpr Text k_cannot_write_xml{"无法写入任务配置", "Unable to write scheduled task XML"};
constexpr Text k_create_failed{"创建计划任务失败", "Failed to create scheduled task"};
constexpr Text k_delete_failed{"无法删除计划任务", "Could not delete scheduled task"};
constexpr std::size_t k_create_hint_chars = 300;
constexpr std::size_t k_delete_hint_chars = 200;

bool task_exists(std::string_view name) {
  auto output = run_schtasks({"/Query", "/TN", std::string(name)});
  return output && output->status == 0;
}

Result<void> write_task_file(const fs::path& file, std::string_view bytes) {
  auto failure = [](const std::error_code& error) {
    return std::unexpected(new_cmd_error("IO_ERROR", pick(k_cannot_write_xml), platform::os_error_text(error)));
  };
  std::error_code error;
  fs::remove(file, error);  // replaces an earlier file; a real obstacle shows in the create below
  if (auto written = platform::write_new_file(file, bytes); !written) return failure(written.error());
  return {};
}

std::string task_definition_bytes(const fs::path& executable, unsigned days) {
  const std::string user = task_user_element(platform::get_env("USERDOMAIN"), platform::get_env("USERNAME"));
  const std::string command = escape_xml_text(from_utf8_lossy(executable.string()));
  return encode_utf16le_with_bom(task_definition_text(user, command, days));
}

}  // namespace

bool query_update_task() {
  auto name = resolve_task_name();
  return name && task_exists(*name);
}

Result<void> create_update_task(App& app, const fs::path& executable, unsigned days) {
  const std::string name = QN_TRY(resolve_task_name());
  const std::string bytes = task_definition_bytes(executable, days);
  const fs::path file = QN_TRY(resolve_data_dir(app)) / "bin" / std::string(k_task_file_name);
  QN_TRY(write_task_file(file, bytes));
  // A tool that cannot start leaves the file for the next attempt to replace.
  auto output = QN_TRY(run_schtasks({"/Create", "/TN", name, "/XML", from_utf8_lossy(file.string()), "/F"}));
  std::error_code ignored;
  fs::remove(file, ignored);
  if (output.status != 0) {
    return std::unexpected(
        new_cmd_error("TASK_FAILED", pick(k_create_failed), process_error_detail(output, k_create_hint_chars)));
  }
  remove_legacy_task();
  return {};
}

Result<void> delete_update_task() {
  const std::string name = QN_TRY(resolve_task_name());
  if (task_exists(name)) {
    auto output = QN_TRY(run_schtasks({"/Delete", "/TN", name, "/F"}));
    if (output.status != 0) {
      return std::unexpected(
          new_cmd_error("TASK_FAILED", pick(k_delete_failed), process_error_detail(output, k_delete_hint_chars)));
    }
  }
  remove_legacy_task();
  return {};
}

std::string legacy_task_removal_script() {
  constexpr std::string_view k_outer = "            ";
  constexpr std::string_view k_inner = "                ";
  return fmt::format(
      "\n{0}$task = Get-ScheduledTask -TaskPath '\\' -TaskName '{2}' -ErrorAction SilentlyContinue"
      "\n{0}$exe = Join-Path $env:LOCALAPPDATA 'org.vemnu.quillon-installer\\bin\\quillon-installer.exe'"
      "\n{0}if ($task -and $task.Actions.Count -eq 1 -and $task.Actions[0].Execute -eq $exe) {{"
      "\n{1}$task | Unregister-ScheduledTask -Confirm:$false"
      "\n{0}}}",
      k_outer, k_inner, k_task_base_name);
}

void remove_legacy_task() {
  if (!task_exists(k_task_base_name)) return;
  (void)run_powershell(legacy_task_removal_script());
}

}  // namespace qn::upkeep
