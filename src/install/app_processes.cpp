#include "install/app_processes.hpp"

#include "core/powershell_runner.hpp"
#include "core/text_util.hpp"
#include "install/decimal_u32.hpp"
#include "install/package_full_name.hpp"
#include "install/served_package.hpp"
#include "platform/process_snapshot.hpp"

namespace qn::install {
namespace {

// The idle process, System and the kernel's own entries have no image worth reading.
constexpr std::uint32_t k_last_system_pid = 4;

bool holds_package_folder(std::string_view path) {
  for (;;) {
    const auto at = path.find('\\');
    if (parse_package_full_name(path.substr(0, at))) return true;
    if (at == std::string_view::npos) return false;
    path.remove_prefix(at + 1);
  }
}

bool is_app_process(const platform::ProcessEntry& entry, bool restrict_to_session, std::uint32_t session_id) {
  if (entry.pid <= k_last_system_pid || !entry.image_path) return false;
  if (ascii_lower(*entry.image_path).find(k_image_path_fragment) == std::string::npos) return false;
  if (!restrict_to_session) return true;
  return entry.session_id == session_id && holds_package_folder(*entry.image_path);
}

}  // namespace

RunningState scan_app_processes(bool restrict_to_session, std::uint32_t session_id) {
  auto entries = platform::snapshot_processes();
  if (!entries) return RunningState::undetermined;
  for (const auto& entry : *entries) {
    if (is_app_process(entry, restrict_to_session, session_id)) return RunningState::running;
  }
  return RunningState::not_running;
}

RunningState count_running_app() {
  if (auto state = scan_app_processes(false, 0); state != RunningState::undetermined) return state;
  auto output = run_powershell_text(k_count_app_processes_script);
  if (!output) return RunningState::undetermined;
  auto count = parse_u32_decimal(*output);
  if (!count) return RunningState::undetermined;
  return *count == 0 ? RunningState::not_running : RunningState::running;
}

}  // namespace qn::install
