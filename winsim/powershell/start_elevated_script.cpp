#include "start_elevated_script.hpp"

#include <unistd.h>

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/process.hpp"
#include "script_form.hpp"
#include "sim_store.hpp"
#include "state/logon_environment.hpp"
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

// An elevated start is a new logon of the same account: it gets the machine's environment for
// that user, not the asker's, is an administrator by the machine's rule, and starts in
// System32, as Windows starts an elevated program.
qn::platform::FreshStart elevated_start(const std::filesystem::path& machine, std::vector<std::string> environment) {
  std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("QNSIM_ELEVATED="); });
  environment.emplace_back("QNSIM_ELEVATED=1");
  std::sort(environment.begin(), environment.end());
  return {std::move(environment), machine / "Windows" / "System32"};
}

Outcome request_elevation(const std::string& consent, const qn::platform::ProcessLaunch& launch,
                          const qn::platform::FreshStart& fresh, std::string_view line) {
  if (line.empty()) return {false, std::string(k_empty_arguments_text)};
  if (consent == "decline") return {false, std::string(k_cancelled_text)};
  auto started = qn::platform::start_detached(launch, fresh);
  if (!started) return {false, fmt::format("This command cannot be run due to the error: {}", started.error().text)};
  return {true, ""};
}

// The journal keeps the environment as an object, so that tests read it by name.
nlohmann::json environment_object(const std::vector<std::string>& entries) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& entry : entries) {
    const auto equals = entry.find('=');
    object[entry.substr(0, equals)] = equals == std::string::npos ? "" : entry.substr(equals + 1);
  }
  return object;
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

  auto environment = logon_environment(call.machine, sim::user_of(call.machine));
  if (!environment) return script_misfit(k_name, "the machine's environment cannot be read: " + environment.error());
  const std::vector<std::string> argv = split_windows_arguments(line);
  const auto fresh = elevated_start(call.machine, std::move(*environment));
  const Outcome outcome = request_elevation(consent, qn::platform::ProcessLaunch{program, argv, {}}, fresh, line);
  nlohmann::json entry = {
      {"program", "uac-elevate"},
      {"file_path", program},
      {"argument_line", line},
      {"argv", argv},
      {"consent", consent},
      {"started", outcome.started},
      {"env", environment_object(fresh.environment)},
      {"cwd", fresh.working_directory.string()},
      {"pid", ::getpid()},
  };
  if (!outcome.error.empty()) entry["error"] = outcome.error;
  if (auto journaled = sim::append_journal(call.machine, entry); !journaled) {
    return script_misfit(k_name, "the journal cannot be written: " + journaled.error());
  }
  return ScriptReply{outcome.started ? 0 : k_error_cancelled, "", ""};
}

}  // namespace winsim::powershell
