/*
 * Both commands run their work as a blocking job and answer with the resulting state as JSON.
 */
#include "cmds/auto_update_commands.hpp"

#include <nlohmann/json.hpp>

#include "cmds/async_frame.hpp"
#include "core/try.hpp"
#include "upkeep/auto_update_mode.hpp"

namespace qn::cmds {

void get_auto_update(const Invocation& call) {
  App& app = call.app;
  run_blocking_job(call.reply, [&app]() -> Result<nlohmann::ordered_json> {
    return upkeep::auto_update_state_json(upkeep::get_auto_update(app));
  });
}

void set_auto_update(const Invocation& call) {
  App& app = call.app;
  // The dereferences need arguments that already passed this command's rules in the table; they
  // are read here because the job does not capture the call.
  std::string mode = *call.args.text("mode");
  const std::optional<std::uint8_t> days = *call.args.optional_small_count("days");
  run_blocking_job(call.reply, [&app, mode = std::move(mode), days]() -> Result<nlohmann::ordered_json> {
    return upkeep::auto_update_state_json(QN_TRY(upkeep::set_auto_update(app, mode, days)));
  });
}

}  // namespace qn::cmds
