/*
 * Both commands copy their checked arguments out of the call and hand the work to a blocking job
 * that answers through the call's reply.
 */
#include "cmds/diagnostics_commands.hpp"

#include <nlohmann/json.hpp>

#include "cmds/async_frame.hpp"
#include "core/try.hpp"
#include "diagnostics/check_list.hpp"
#include "diagnostics/diagnostic_log.hpp"

namespace qn::cmds {

void check_env(const Invocation& call) {
  const std::optional<bool> download_only = *call.args.optional_flag("downloadOnly");
  std::optional<std::string> arch = *call.args.optional_text("arch");
  App& app = call.app;
  // The job owns its values because the argument object may be gone by the time it runs; the
  // application is held by reference, so it must outlive the job.
  run_blocking_job(call.reply, [&app, download_only, arch = std::move(arch)]() -> Result<nlohmann::ordered_json> {
    return diagnostics::check_env_json(app, download_only, arch);
  });
}

void get_last_log(const Invocation& call) {
  const std::optional<bool> current_only = *call.args.optional_flag("currentOnly");
  App& app = call.app;
  run_blocking_job(call.reply, [&app, current_only]() -> Result<nlohmann::ordered_json> {
    auto text = QN_TRY(diagnostics::get_last_log_body(app, current_only));
    return nlohmann::ordered_json(std::move(text));
  });
}

}  // namespace qn::cmds
