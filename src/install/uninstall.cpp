#include "install/uninstall.hpp"

#include <fmt/format.h>

#include "core/history.hpp"
#include "core/log_writer.hpp"
#include "core/powershell_runner.hpp"
#include "core/process_error_detail.hpp"
#include "core/run_paths.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "install/progress_steps.hpp"
#include "install/running_app.hpp"
#include "install/uninstall_scripts.hpp"

namespace qn::install {
namespace {

constexpr Text k_not_confirmed{"未能确认 Quillon 已完全卸载", "Could not confirm complete removal of Quillon"};
constexpr std::size_t k_removal_detail_chars = 300;
constexpr std::size_t k_warning_detail_chars = 180;

void emit_uninstall_step(App& app, std::uint8_t stage, std::string_view text) {
  emit_progress(app, k_uninstall_progress_event, StepProgress{stage, std::string(text), false});
}

CmdError not_confirmed(const platform::ProcessOutput& output) {
  return CmdError{"UNINSTALL_FAILED", std::string(pick(k_not_confirmed)),
                  process_error_detail(output, k_removal_detail_chars)};
}

bool has_removed_line(std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (trim_ws(line) == "REMOVED") return true;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return false;
}

Result<void> close_and_remove(App& app) {
  emit_uninstall_step(app, 1, pick(k_uninstall_step_closing));
  QN_TRY(close_running_app());
  emit_uninstall_step(app, 2, pick(k_uninstall_step_removing));
  auto output = QN_TRY(run_powershell(k_removal_script));
  return confirm_removal(output);
}

}  // namespace

Result<void> confirm_removal(const platform::ProcessOutput& output) {
  if (output.status != 0 || !has_removed_line(from_utf8_lossy(output.stdout_bytes))) {
    return std::unexpected(not_confirmed(output));
  }
  return {};
}

void run_uninstall_step(App& app, std::vector<std::string>& warnings, std::uint8_t stage, std::string_view text,
                        std::string_view script) {
  emit_uninstall_step(app, stage, text);
  auto output = run_powershell(script);
  if (!output) {
    warnings.push_back(fmt::format("{} {}", text, display_cmd_error(output.error())));
  } else if (output->status != 0) {
    warnings.push_back(fmt::format("{} {}", text, process_error_detail(*output, k_warning_detail_chars)));
  }
}

Result<std::vector<std::string>> run_uninstall_package(App& app, bool remove_data) {
  write_log_line(app, fmt::format("[uninstall] begin (remove_data={})", remove_data));
  if (auto removed = close_and_remove(app); !removed) {
    const CmdError& error = removed.error();
    record_history(app, "uninstall", "failed", std::nullopt, error.code);
    write_log_line(app, fmt::format("[uninstall] failed: {} {}", display_cmd_error(error), error.hint));
    return std::unexpected(error);
  }

  std::vector<std::string> warnings;
  run_uninstall_step(app, warnings, 3, pick(k_uninstall_step_service), k_sandbox_service_script);
  if (remove_data) {
    // An elevated copy deletes the data of the user who asked, not its administrator's own.
    const std::string script = app_data_script(app_data_root_expression(read_data_dir_override(app)));
    run_uninstall_step(app, warnings, 4, pick(k_uninstall_step_data), script);
  }
  for (const auto& warning : warnings) write_log_line(app, fmt::format("[uninstall] warning: {}", warning));
  write_log_line(app, "[uninstall] done");
  return warnings;
}

}  // namespace qn::install
