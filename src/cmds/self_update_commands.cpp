/*
 * Runs the update check and the hand-over as blocking jobs that answer through the command's
 * reply. Arguments are copied into the job, while the App is captured by reference because it
 * lives until the process ends.
 */
#include "cmds/self_update_commands.hpp"

#include <nlohmann/json.hpp>

#include "cmds/async_frame.hpp"
#include "cmds/window_commands.hpp"
#include "core/try.hpp"
#include "platform/console.hpp"
#include "upkeep/installer_update.hpp"

namespace qn::cmds {

void check_self_update_cmd(const Invocation& call) {
  // An absent flag counts as false.
  const bool manual = call.args.optional_flag("manual")->value_or(false);
  App& app = call.app;
  run_blocking_job(call.reply, [&app, manual]() -> Result<nlohmann::ordered_json> {
    return upkeep::check_self_update(app, manual);
  });
}

void update_installer_cmd(const Invocation& call) {
  const std::string version = *call.args.text("version");
  App& app = call.app;
  run_blocking_job(call.reply, [&app, version]() -> Result<nlohmann::ordered_json> {
    // A failed update leaves here with its error, so the process is ended only after a successful
    // one.
    QN_TRY(upkeep::update_installer(app, version));
    // The hand-over script waits for this process to end before it touches the executable.
    if (!end_process_soon(app)) platform::exit_process(0);
    return nlohmann::ordered_json(nullptr);
  });
}

}  // namespace qn::cmds
