/*
 * Passes one maintenance action, with its optional architecture and number, to a blocking job that
 * answers through the command's reply.
 */
#include "cmds/tools_command.hpp"

#include <string>

#include <nlohmann/json.hpp>

#include "cmds/async_frame.hpp"
#include "core/try.hpp"
#include "upkeep/tools_action.hpp"

namespace qn::cmds {

void tools_action_cmd(const Invocation& call) {
  std::string action = *call.args.text("action");
  std::optional<std::string> arch = *call.args.optional_text("arch");
  const std::optional<std::uint64_t> value = *call.args.optional_large_count("value");
  App& app = call.app;
  // The strings are moved into the job, which may outlive this call and so must own them.
  run_blocking_job(call.reply,
                   [&app, action = std::move(action), arch = std::move(arch), value]() -> Result<nlohmann::ordered_json> {
                     // Views the job's own string, so it stays valid throughout the action. An
                     // absent architecture stays nullopt, which keeps it distinct from empty text.
                     const std::optional<std::string_view> arch_text =
                         arch ? std::optional<std::string_view>(*arch) : std::nullopt;
                     // The answer keeps the sorted order it was built in.
                     return nlohmann::ordered_json(QN_TRY(upkeep::tools_action(app, action, arch_text, value)));
                   });
}

}  // namespace qn::cmds
