/*
 * Reports the outcome of a headless run: the error is logged with redaction applied, printed as a
 * single line of JSON or text, and mapped to the exit code that is returned. The parent's console
 * is attached before anything is printed.
 */
#include "cmds/cli_runner.hpp"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/redaction.hpp"
#include "platform/console.hpp"

namespace qn::cmds {
namespace {

constexpr Text k_not_built{"此版本尚不支持该命令行操作", "This headless run is not available in this build"};
constexpr Text k_not_built_hint{"请使用图形界面完成此操作。", "Use the graphical installer for this task."};

CmdError missing_command_error() {
  return new_cmd_error("BAD_ARGS", "Invalid arguments", "Specify a command. Use --install with --silent");
}

// Every run prints exactly one line: the compact JSON value with --json, the text without.
int deliver_failure(App& app, const CmdError& error, bool json) {
  const int code = failure_exit_code(error);
  nlohmann::json value = {{"error", serialize_cmd_error(error)}, {"exit_code", code}};
  const std::string text = fmt::format("failed: {} {}", display_cmd_error(error), error.hint);
  write_log_line(app, fmt::format("[cli] {}", redact_report_text(text, build_redaction_list(app))));
  // An indent of -1 keeps the JSON on one line, and invalid UTF-8 is replaced because dump would
  // otherwise throw and nothing would be printed.
  const std::string line = json ? value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : text;
  platform::write_stdout(line + "\n");
  return code;
}

}  // namespace

// Compares whole arguments, so "--json=1" does not count as "--json".
bool has_arg(const std::vector<std::string>& args, std::string_view text) {
  return std::ranges::any_of(args, [&](const std::string& arg) { return arg == text; });
}

int failure_exit_code(const CmdError& error) {
  static constexpr std::string_view k_user_action[] = {"BUSY", "NEED_ELEVATION", "QUILLON_RUNNING", "REPAIR_REQUIRED"};
  // Codes must match exactly: BUSY gives 2, BAD_ARGS gives 1, and a code missing from the list
  // falls to 1.
  return std::ranges::find(k_user_action, error.code) != std::end(k_user_action) ? 2 : 1;
}

int run_cli(App& app, const CliCommand& command, const std::vector<std::string>& args) {
  platform::attach_parent_console();
  // Read from the raw arguments and not from the parsed command, so a command line without a
  // command still gets its error as JSON.
  const bool json = has_arg(args, "--json");
  if (std::holds_alternative<MissingCommand>(command)) return deliver_failure(app, missing_command_error(), json);
  return deliver_failure(
      app, new_cmd_error("NOT_IMPLEMENTED", pick(k_not_built), pick(k_not_built_hint)), json);
}

}  // namespace qn::cmds
