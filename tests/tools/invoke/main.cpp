// qn-invoke: runs commands of the web interface against the real libraries, without a window,
// and prints every reply, event and window request as one JSON line. A test tool only.
//
//   qn-invoke [START_OPTIONS...] COMMAND [ARGS_JSON]
//   qn-invoke [START_OPTIONS...] --script=FILE      (FILE "-" reads standard input)
//
// START_OPTIONS are the assistant's own (--data-dir=, --pkg-dir=, --local-msix=, --resume=,
// ...); they reach the commands as they would in the wizard. --copy-from=EXE names the
// executable that a per-user copy is made from (without it, the copy would be of qn-invoke).
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/ui_language.hpp"
#include "invoke/invoke_shell.hpp"
#include "invoke/output.hpp"
#include "invoke/script_runner.hpp"
#include "platform/console.hpp"
#include "shell/product_wiring.hpp"
#include "startup/command_line.hpp"
#include "startup/start_installer.hpp"
#include "upkeep/self_copy.hpp"

namespace {

constexpr std::string_view k_usage =
    "usage: qn-invoke [START_OPTIONS...] [--copy-from=EXE] COMMAND [ARGS_JSON]\n"
    "       qn-invoke [START_OPTIONS...] [--copy-from=EXE] --script=FILE\n";

struct ToolArgs {
  std::vector<std::string> start_options;
  std::optional<std::string> script;
  std::optional<std::string> copy_from;
  std::optional<std::string> command;
  nlohmann::json command_args = nlohmann::json::object();
};

std::optional<ToolArgs> read_tool_args(int argc, char** argv) {
  ToolArgs tool;
  int i = 1;
  for (; i < argc && std::string_view(argv[i]).starts_with("--"); ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--script=")) {
      tool.script = std::string(arg.substr(9));
    } else if (arg.starts_with("--copy-from=")) {
      tool.copy_from = std::string(arg.substr(12));
    } else {
      tool.start_options.emplace_back(arg);
    }
  }
  if (tool.script) return i == argc ? std::optional(tool) : std::nullopt;
  if (i == argc) return std::nullopt;
  tool.command = argv[i++];
  if (i < argc) {
    tool.command_args = nlohmann::json::parse(argv[i++], nullptr, false);
    if (tool.command_args.is_discarded()) return std::nullopt;
  }
  return i == argc ? std::optional(tool) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qn;
  platform::prepare_standard_streams();
  const std::optional<ToolArgs> tool = read_tool_args(argc, argv);
  if (!tool) {
    platform::write_stderr(k_usage);
    platform::exit_process(2);
  }
  // Like a wizard start: the states, the shell and the language of the saved settings.
  App& app = *new App();
  app.set_args(tool->start_options);
  startup::manage_app_states(app, startup::collect_startup_options(tool->start_options), shell::product_wiring());
  if (tool->copy_from) app.manage(std::make_shared<upkeep::RunningExecutable>(upkeep::RunningExecutable{*tool->copy_from}));
  auto owned_shell = std::make_unique<invoke::InvokeShell>();
  invoke::InvokeShell& shell = *owned_shell;
  app.attach_shell(std::move(owned_shell));
  store_ui_language(resolve_language(read_language_setting(load_settings(app))));

  int code = 0;
  if (tool->script) {
    if (*tool->script == "-") {
      code = invoke::run_script(app, shell, std::cin);
    } else {
      std::ifstream file(*tool->script);
      if (!file) {
        platform::write_stderr("qn-invoke: cannot read the script\n");
        platform::exit_process(2);
      }
      code = invoke::run_script(app, shell, file);
    }
  } else {
    code = invoke::invoke_and_print(app, *tool->command, tool->command_args, std::chrono::minutes(2)) ? 0 : 1;
  }
  // Workers may still run; the process ends without waiting for them, as the wizard does.
  platform::exit_process(code);
}
