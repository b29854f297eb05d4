#include "install/running_app.hpp"

#include "core/bilingual.hpp"
#include "core/powershell_runner.hpp"
#include "core/process_error_detail.hpp"
#include "core/try.hpp"
#include "install/app_processes.hpp"

namespace qn::install {
namespace {

constexpr Text k_stop_failed_message{"无法关闭 Quillon", "Could not close Quillon"};
constexpr std::size_t k_stop_detail_chars = 200;

}  // namespace

Result<void> app_running_error(RunningAppGate gate) {
  if (gate.force_shutdown) return {};
  const RunningState state = count_running_app();
  const bool running =
      state == RunningState::running || (state == RunningState::undetermined && gate.undetermined_counts_as_running);
  if (running) return std::unexpected(cli_app_running_error());
  return {};
}

Result<void> close_running_app() {
  auto output = QN_TRY(run_powershell(k_close_app_script));
  if (output.status != 0) {
    return std::unexpected(CmdError{"STOP_FAILED", std::string(pick(k_stop_failed_message)),
                                    process_error_detail(output, k_stop_detail_chars)});
  }
  return {};
}

}  // namespace qn::install
