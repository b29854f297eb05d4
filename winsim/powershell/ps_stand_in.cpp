#include "ps_stand_in.hpp"

#include <unistd.h>

#include <cstdio>
#include <span>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "exit_status.hpp"
#include "platform/ascii_case.hpp"
#include "script_table.hpp"
#include "update_handover_script.hpp"
#include "sim_store.hpp"
#include "state/faults.hpp"
#include "stand_in_output.hpp"

extern "C" char** environ;

namespace winsim::powershell {
namespace {

namespace sim = qn::platform::sim;

// The product always starts PowerShell this way; the script follows as the last argument.
constexpr std::string_view k_fixed_args[] = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                             "-Command"};
// The self-update's hand-over script alone runs without an execution-policy argument.
constexpr std::string_view k_handover_args[] = {"-NoProfile", "-NonInteractive", "-Command"};

bool has_prefix(const std::vector<std::string>& args, std::span<const std::string_view> prefix) {
  if (args.size() != prefix.size() + 1) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (args[i] != prefix[i]) return false;
  }
  return true;
}

bool has_fixed_prefix(const std::vector<std::string>& args) {
  if (has_prefix(args, k_fixed_args)) return !is_update_handover_script(args.back());
  return has_prefix(args, k_handover_args) && is_update_handover_script(args.back());
}

// Windows environment names ignore case, so any spelling counts.
bool inherited_ps_module_path() {
  constexpr std::string_view k_name = "psmodulepath=";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (qn::platform::equals_ascii_ci(text.substr(0, k_name.size()), k_name)) return true;
  }
  return false;
}

int refuse(std::string_view why) {
  std::fputs(fmt::format("winsim powershell.exe: {}\n", why).c_str(), stderr);
  return 1;
}

// An armed failure answers in place of the script, as PowerShell reports a failing cmdlet.
ScriptReply injected_failure(std::string_view kind, const Fault& fault) {
  const std::string text = fault.text.empty() ? fmt::format("winsim: injected failure of {}", kind) : fault.text;
  if (fault.hresult.empty()) return ps_error(text);
  return ps_error(fmt::format("Deployment failed with HRESULT: {}, {}", fault.hresult, text));
}

}  // namespace

int run_stand_in(const std::string& program, const std::vector<std::string>& args) {
  const auto machine = sim::root();
  if (!machine) return refuse("no simulated machine: QNSIM_ROOT is not set");

  const bool well_formed = has_fixed_prefix(args);
  const std::string_view script = well_formed ? std::string_view(args.back()) : std::string_view();
  auto recogniser = well_formed ? recognise_script(script)
                                : std::expected<const ScriptRecogniser*, std::string>(std::unexpected(""));

  std::optional<Fault> fault;
  if (recogniser) {
    auto taken = take_fault(*machine, (*recogniser)->name);
    if (!taken) return refuse("cannot read the faults: " + taken.error());
    fault = std::move(*taken);
  }

  nlohmann::json entry = {
      {"program", "powershell.exe"},
      {"path", program},
      {"argv", args},
      {"ps_module_path_inherited", inherited_ps_module_path()},
      {"script", well_formed ? nlohmann::json(std::string(script)) : nlohmann::json(nullptr)},
      {"script_kind", recogniser ? nlohmann::json(std::string((*recogniser)->name)) : nlohmann::json(nullptr)},
      {"pid", ::getpid()},
      {"fault", fault.has_value()},
  };
  if (auto journaled = sim::append_journal(*machine, entry); !journaled) {
    return refuse("cannot write the journal: " + journaled.error());
  }

  if (!well_formed) {
    std::string joined;
    for (const auto& arg : args) joined += fmt::format(" [{}]", arg);
    return refuse("the call does not have the arguments -NoProfile -NonInteractive -ExecutionPolicy Bypass "
                  "-Command <script> (or, for the hand-over script alone, -NoProfile -NonInteractive -Command "
                  "<script>):" + joined);
  }
  if (!recogniser) return refuse(fmt::format("does not know this script ({}):\n{}", recogniser.error(), script));

  const ScriptReply reply = fault ? injected_failure((*recogniser)->name, *fault)
                                 : (*recogniser)->handler(ScriptCall{*machine, script});
  write_all(stdout, reply.out);
  write_all(stderr, reply.err);
  return exit_status(reply.exit_code);
}

}  // namespace winsim::powershell
