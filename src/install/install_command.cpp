/*
 * Wraps the installation flow for one command: it settles the scope, saves a resumable record when
 * no local package is chosen, runs the flow, and then updates record, history and log according to
 * the result. Scope refusals return before anything is saved or logged. Whether a local package
 * was chosen is read once, so saving and clearing the record follow the same answer.
 */
#include "install/install_command.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/arch.hpp"
#include "core/bilingual.hpp"
#include "core/history.hpp"
#include "core/log_writer.hpp"
#include "core/pending.hpp"
#include "core/run_paths.hpp"
#include "core/try.hpp"
#include "install/install_flow.hpp"
#include "platform/system_facts.hpp"

namespace qn::install {
namespace {

CmdError machine_confirmation_required_error() {
  return make_cmd_error("MACHINE_CONFIRMATION_REQUIRED", pick({"请先确认整机预置范围", "Confirm machine provisioning first"}), "");
}

// A changed version or registration ends the resumable installation; other failures leave
// the record for an elevated copy to resume.
bool ends_pending(const Result<FlowResult>& result) {
  // Success is tested first because error() may be read only from a failed result.
  return result || result.error().code == "PACKAGE_VERSION_CHANGED" || result.error().code == "REGISTRATION_CHANGED";
}

// An announced version outranks the other intent, so first_install has no effect beside
// expected_update.
InstallIntent update_or(const InstallPackageArgs& args, InstallIntent otherwise) {
  return args.expected_update ? InstallIntent::update(*args.expected_update) : std::move(otherwise);
}

}  // namespace

nlohmann::ordered_json install_outcome_json(const InstallOutcome& outcome) {
  nlohmann::ordered_json reply;
  reply["version"] = outcome.version;
  reply["provisioned_only"] = outcome.provisioned_only;
  reply["already_current"] = outcome.already_current;
  return reply;
}

Result<InstallOutcome> install_package(App& app, const InstallPackageArgs& args) {
  const bool is_admin = platform::is_user_an_admin();
  const bool cross_account = is_cross_account_admin(app);
  InstallScope scope = InstallScope::default_scope;
  if (args.machine_confirmed) {
    // A confirmed run without administrator rights is refused, not turned into a per-user
    // installation.
    if (!is_admin) return std::unexpected(cli_elevation_error());
    scope = InstallScope::machine;
  } else if (cross_account) {
    return std::unexpected(machine_confirmation_required_error());
  }

  const bool local = read_local_msix(app).has_value();
  InstallIntent intent;
  if (local) {
    intent = update_or(args, InstallIntent::none());
  } else {
    auto arch = QN_TRY(parse_arch(std::nullopt));
    // Saved before the flow starts, so a run that stops for elevation leaves something to resume.
    save_pending(app, arch_name(arch), "guided", "install");
    intent = update_or(args, args.first_install ? InstallIntent::first_install() : InstallIntent::none());
  }

  auto result = install_package_flow(
      app, {.force_shutdown = args.force_shutdown, .allow_repair = args.allow_repair}, scope, intent);
  if (!local && ends_pending(result)) (void)clear_pending(app);
  if (!result) {
    const CmdError& error = result.error();
    if (error.code == "QUILLON_RUNNING") {
      write_log_line(app, "[install] Quillon is running, awaiting confirmation");
    } else {
      // Needing elevation or a repair is logged but not counted in the history as a failed
      // installation.
      if (error.code != "NEED_ELEVATION" && error.code != "REPAIR_REQUIRED") {
        record_history(app, "install", "failed", std::nullopt, error.code);
      }
      write_log_line(app, fmt::format("[install] failed: {} {}", display_cmd_error(error), error.hint));
    }
    return std::unexpected(error);
  }
  return InstallOutcome{result->version, scope == InstallScope::machine, result->already_current};
}

}  // namespace qn::install
