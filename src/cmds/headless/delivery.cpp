/*
 * Builds the result of a failed run and carries a run's result out of the process. deliver_outcome
 * settles the exit code before it prints, since writing the caller's log can still change it, and
 * the printed value has to agree with the code returned.
 */
#include "cmds/headless/delivery.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cmds/headless/log_file.hpp"
#include "core/log_writer.hpp"
#include "core/redaction.hpp"
#include "core/unix_time.hpp"
#include "platform/console.hpp"

namespace qn::cmds {

int failure_exit_code(const CmdError& error) {
  static constexpr std::string_view k_user_action[] = {"BUSY", "NEED_ELEVATION", "QUILLON_RUNNING", "REPAIR_REQUIRED"};
  return std::ranges::find(k_user_action, error.code) != std::end(k_user_action) ? 2 : 1;
}

CliOutcome failure_outcome(const CmdError& error) {
  return CliOutcome{.value = nlohmann::json{{"error", serialize_cmd_error(error)}},
                    .text = fmt::format("failed: {} {}", display_cmd_error(error), error.hint),
                    .exit_code = failure_exit_code(error)};
}

// With the default handler, dump throws on invalid UTF-8 and the run would end without its line.
std::string compact_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int deliver_outcome(App& app, CliOutcome outcome, bool json, platform::File* log_file) {
  int exit_code = outcome.exit_code;
  // A string key cannot be set on an array or a scalar, so such a value is wrapped: 5 becomes
  // {"value": 5}.
  if (!outcome.value.is_object()) outcome.value = nlohmann::json{{"value", std::move(outcome.value)}};
  outcome.value["exit_code"] = exit_code;

  // The caller's log and ours may travel further than the console: no personal paths there.
  const std::string redacted = redact_report_text(outcome.text, build_redaction_list(app));
  write_log_line(app, fmt::format("[cli] {}", redacted));
  if (log_file != nullptr) {
    // The record carries the run's own code; a failed append shows in the printed value and the
    // returned code.
    if (auto appended = log_file->append(cli_log_record(exit_code, redacted, unix_time_now())); !appended) {
      exit_code = 1;
      outcome.value["exit_code"] = 1;
      outcome.value["log_error"] = "LOG_IO";
    }
  }

  platform::write_stdout((json ? compact_json(outcome.value) : outcome.text) + "\n");
  if (log_file != nullptr) (void)log_file->close();
  return exit_code;
}

}  // namespace qn::cmds
