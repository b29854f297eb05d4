#include "shell/product_wiring.hpp"

#include "cmds/cli_runner.hpp"
#include "cmds/dispatcher.hpp"
#include "cmds/second_start.hpp"
#include "download/download_state.hpp"
#include "install/manifest_reader.hpp"
#include "shell/app_context_builder.hpp"
#include "shell/trace/trace_shell.hpp"
#include "upkeep/auto_update.hpp"

namespace qn::shell {
namespace {

// The engine judges a cached package by its manifest's version; the reader lives with the
// installation code, which sits below the engine's callers but beside the engine itself.
void manage_download_state(App& app) {
  app.manage(download::make_download_state([](const std::filesystem::path& package) -> Result<std::string> {
    auto identity = read_msix_manifest(package);
    if (!identity) return std::unexpected(identity.error());
    return identity->version;
  }));
}

}  // namespace

const StartupWiring& product_wiring() {
  static const StartupWiring* wiring = new StartupWiring{
      .build_app_context = build_app_context,
      .create_shell = create_trace_shell,
      .manage_download_state = manage_download_state,
      .dispatch_invoke = cmds::dispatch_invoke,
      .on_second_instance = cmds::on_second_instance,
      .run_cli = cmds::run_cli,
      .run_auto_update = upkeep::run_auto_update,
  };
  return *wiring;
}

}  // namespace qn::shell
