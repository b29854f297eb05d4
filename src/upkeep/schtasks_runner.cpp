#include "upkeep/schtasks_runner.hpp"

#include "core/bilingual.hpp"
#include "core/system_program.hpp"

namespace qn::upkeep {
namespace {

constexpr Text k_cannot_start{"无法调用任务计划程序", "Unable to invoke Windows Task Scheduler"};

CmdError start_failure(const platform::StartError& error) {
  return new_cmd_error("TASK_FAILED", pick(k_cannot_start), error.text);
}

}  // namespace

Result<platform::ProcessOutput> run_schtasks(const std::vector<std::string>& args) {
  // Never the bare name alone: a portable copy runs from Downloads, where a planted
  // schtasks.exe would be found first.
  auto program = resolve_system_program("System32/schtasks.exe");
  if (!program) return std::unexpected(start_failure(program.error()));
  auto output = platform::run_and_capture(platform::ProcessLaunch{*program, args, {}});
  if (!output) return std::unexpected(start_failure(output.error()));
  return *output;
}

}  // namespace qn::upkeep
