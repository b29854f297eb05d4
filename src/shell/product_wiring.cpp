#include "shell/product_wiring.hpp"

#include "cmds/cli_runner.hpp"
#include "cmds/dispatcher.hpp"
#include "cmds/second_start.hpp"
#include "download/download_state.hpp"
#include "shell/app_context_builder.hpp"
#include "shell/trace/trace_shell.hpp"
#include "upkeep/auto_update.hpp"

namespace qn::shell {

const StartupWiring& product_wiring() {
  static const StartupWiring* wiring = new StartupWiring{
      .build_app_context = build_app_context,
      .create_shell = create_trace_shell,
      .manage_download_state = download::manage_download_state,
      .dispatch_invoke = cmds::dispatch_invoke,
      .on_second_instance = cmds::on_second_instance,
      .run_cli = cmds::run_cli,
      .run_auto_update = upkeep::run_auto_update,
  };
  return *wiring;
}

}  // namespace qn::shell
