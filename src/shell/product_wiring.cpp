#include "shell/product_wiring.hpp"

#include "cmds/dispatcher.hpp"
#include "cmds/headless/runner.hpp"
#include "cmds/second_start.hpp"
#include "core/try.hpp"
#include "download/download_state.hpp"
#include "install/manifest_reader.hpp"
#include "platform/env.hpp"
#include "shell/gtk_shell_loader.hpp"
#include "shell/product_config_builder.hpp"
#include "shell/trace/trace_shell.hpp"
#include "upkeep/auto_update.hpp"

namespace qn::shell {
namespace {

// The engine judges a cached package by its manifest's version; the reader lives with the
// installation code, which sits below the engine's callers but beside the engine itself.
void manage_download_state(App& app) {
  app.manage(download::make_download_state([](const std::filesystem::path& package) -> Result<std::string> {
    auto identity = QN_TRY(install::read_msix_manifest(package));
    return identity.version;
  }));
}

// A headless run has no window and never starts GTK; tests that follow a graphical start
// through its trace keep the headless shell with QNSIM_SHELL_TRACE.
std::expected<std::unique_ptr<Shell>, std::string> create_shell(App& app, const AppContext& context) {
  const auto trace = platform::get_env("QNSIM_SHELL_TRACE");
  if (context.windows.empty() || (trace && !trace->empty())) return create_trace_shell(app, context);
  return load_gtk_shell(app, context);
}

}  // namespace

const startup::StartupWiring& product_wiring() {
  static const startup::StartupWiring* wiring = new startup::StartupWiring{
      .build_app_context = build_app_context,
      .create_shell = create_shell,
      .manage_download_state = manage_download_state,
      .dispatch_invoke = cmds::dispatch_invoke,
      .on_second_instance = cmds::on_second_instance,
      .run_cli = cmds::run_cli,
      .run_auto_update = upkeep::run_auto_update,
  };
  return *wiring;
}

}  // namespace qn::shell
