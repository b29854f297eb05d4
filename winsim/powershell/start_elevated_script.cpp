#include "start_elevated_script.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/process.hpp"
#include "script_form.hpp"
#include "sim_store.hpp"
#include "windows_args.hpp"

namespace winsim::powershell {
namespace {

namespace sim = qn::platform::sim;

constexpr std::string_view k_name = "start-elevated";
constexpr int k_error_cancelled = 1223;

constexpr std::string_view k_cancelled_text =
    "This command cannot be run due to the error: The operation was canceled by the user.";
// Start-Process validates its -ArgumentList before it asks anything.
constexpr std::string_view k_empty_arguments_text =
    "Cannot validate argument on parameter 'ArgumentList'. The argument is null, empty, or an element of the "
    "argument collection contains a null value. Supply a collection that does not contain any null values and then "
    "try the command again.";

struct Outcome {
  bool started = false;
  std::string error;  // what Start-Process threw; the script's catch block swallows it
};

Outcome request_elevation(const std::string& consent, const std::string& program, const std::vector<std::string>& argv,
                          std::string_view line) {
  if (line.empty()) return {false, std::string(k_empty_arguments_text)};
  if (consent == "decline") return {false, std::string(k_cancelled_text)};
  // The elevated copy inherits this process's environment, as an elevation of the same
  // account does, and is an administrator by the machine's rule.
  ::setenv("QNSIM_ELEVATED", "1", 1);
  auto started = qn::platform::start_detached(qn::platform::ProcessLaunch{program, argv, {}});
  if (!started) return {false, fmt::format("This command cannot be run due to the error: {}", started.error().text)};
  return {true, ""};
}

}  // namespace

ScriptReply start_elevated(const ScriptCall& call) {
  auto form = match_script_form(call.script, {"try { Start-Process -FilePath ", " -ArgumentList ",
                                              " -Verb RunAs -ErrorAction Stop; exit 0 } catch { exit 1223 }"});
  if (!form) return script_misfit(k_name, form.error());
  const std::string& program = (*form)[0];
  const std::string& line = (*form)[1];

  const auto consent_fact = sim::machine_fact("uac_consent");
  const std::string consent = consent_fact && consent_fact->is_string() ? consent_fact->get<std::string>() : "";
  if (consent != "accept" && consent != "decline") {
    return script_misfit(k_name, "machine.json's uac_consent is neither \"accept\" nor \"decline\"");
  }

  const std::vector<std::string> argv = split_windows_arguments(line);
  const Outcome outcome = request_elevation(consent, program, argv, line);
  nlohmann::json entry = {
      {"program", "uac-elevate"}, {"file_path", program},        {"argument_line", line},
      {"argv", argv},             {"consent", consent},          {"started", outcome.started},
      {"env", {{"QNSIM_ELEVATED", "1"}}}, {"pid", ::getpid()},
  };
  if (!outcome.error.empty()) entry["error"] = outcome.error;
  if (auto journaled = sim::append_journal(call.machine, entry); !journaled) {
    return script_misfit(k_name, "the journal cannot be written: " + journaled.error());
  }
  return ScriptReply{outcome.started ? 0 : k_error_cancelled, "", ""};
}

}  // namespace winsim::powershell
