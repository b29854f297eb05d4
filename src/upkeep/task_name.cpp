#include "upkeep/task_name.hpp"

#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/powershell_runner.hpp"
#include "core/try.hpp"

namespace qn::upkeep {
namespace {

constexpr Text k_unknown_account{"无法识别当前 Windows 账号", "Cannot identify current Windows account"};

// The once-cell of the name. A plain lock rather than std::call_once: a failed query must
// leave the cell empty for the next caller.
struct TaskNameCell {
  std::mutex lock;
  std::optional<std::string> name;
};

TaskNameCell& task_name_cell() {
  static auto* cell = new TaskNameCell();
  return *cell;
}

std::optional<std::string> cached_task_name() {
  auto& cell = task_name_cell();
  std::lock_guard guard(cell.lock);
  return cell.name;
}

std::string store_task_name(std::string name) {
  auto& cell = task_name_cell();
  std::lock_guard guard(cell.lock);
  if (!cell.name) cell.name = std::move(name);
  return *cell.name;
}

}  // namespace

bool is_security_identifier(std::string_view text) {
  constexpr std::string_view k_prefix = "S-1-";
  if (text.size() < k_prefix.size() || !text.starts_with(k_prefix)) return false;
  for (char c : text.substr(k_prefix.size())) {
    if (!(c == '-' || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::string init_task_name(std::string_view sid) { return fmt::format("{} {}", k_task_base_name, sid); }

Result<std::string> resolve_task_name() {
  if (auto name = cached_task_name()) return *name;
  // Two threads may both ask; the first answer stored is the one both return.
  const std::string sid = QN_TRY(run_powershell_text(k_sid_script));
  if (!is_security_identifier(sid)) return std::unexpected(new_cmd_error("TASK_FAILED", pick(k_unknown_account), ""));
  return store_task_name(init_task_name(sid));
}

void forget_task_name_for_tests() {
  auto& cell = task_name_cell();
  std::lock_guard guard(cell.lock);
  cell.name.reset();
}

}  // namespace qn::upkeep
