#include "script_table.hpp"

#include <array>

#include <fmt/format.h>

#include "add_package_script.hpp"
#include "app_process_scripts.hpp"
#include "authenticode_script.hpp"
#include "diagnostics_scripts.hpp"
#include "provisioning_scripts.hpp"
#include "registration_query_script.hpp"
#include "removal_scripts.hpp"
#include "resolve_path_script.hpp"
#include "scheduler_scripts.hpp"
#include "start_elevated_script.hpp"
#include "toast_script.hpp"
#include "update_handover_script.hpp"
#include "upkeep/handover_script.hpp"

namespace winsim::powershell {
namespace {

// New scripts of the product join here, each with its own file of handlers.
constexpr std::array k_recognisers = {
    ScriptRecogniser{"resolve-literal-path", k_resolve_path_marker, resolve_literal_path},
    ScriptRecogniser{"count-app-processes", k_count_app_processes_marker, count_app_processes},
    ScriptRecogniser{"stop-app-processes", k_stop_app_processes_marker, stop_app_processes},
    ScriptRecogniser{"query-registration", k_registration_query_marker, query_registration},
    ScriptRecogniser{"start-elevated", k_start_elevated_marker, start_elevated},
    ScriptRecogniser{"remove-app-packages", k_remove_packages_marker, remove_app_packages},
    ScriptRecogniser{"remove-sandbox-service", k_remove_service_marker, remove_sandbox_service},
    ScriptRecogniser{"remove-app-data", k_remove_app_data_marker, remove_app_data},
    ScriptRecogniser{"authenticode-signature", k_authenticode_marker, read_authenticode_signature},
    ScriptRecogniser{"add-appx-package", k_add_package_marker, add_package_for_user},
    ScriptRecogniser{"query-provisioned", k_query_provisioned_marker, query_provisioned_versions},
    ScriptRecogniser{"add-provisioned-package", k_add_provisioned_marker, add_provisioned_package},
    ScriptRecogniser{"ps-components", k_components_marker, check_ps_components},
    ScriptRecogniser{"self-signature", k_self_signature_marker, check_self_signature},
    ScriptRecogniser{"user-sid", k_user_sid_marker, print_user_sid},
    ScriptRecogniser{"remove-legacy-task", k_legacy_task_marker, remove_legacy_task},
    ScriptRecogniser{"show-toast", k_toast_marker, show_toast},
    ScriptRecogniser{"update-handover", qn::upkeep::k_handover_script_marker, run_update_handover},
};

}  // namespace

std::span<const ScriptRecogniser> script_recognisers() { return k_recognisers; }

std::expected<const ScriptRecogniser*, std::string> recognise_script(std::string_view script) {
  const ScriptRecogniser* found = nullptr;
  for (const auto& recogniser : k_recognisers) {
    if (script.find(recogniser.marker) == std::string_view::npos) continue;
    if (found != nullptr) {
      return std::unexpected(fmt::format("the script holds the markers of both {} and {}", found->name,
                                         recogniser.name));
    }
    found = &recogniser;
  }
  if (found == nullptr) return std::unexpected(std::string("the script holds no known marker"));
  return found;
}

std::string ps_line(std::string_view text) { return fmt::format("{}\r\n", text); }

ScriptReply ps_error(std::string_view message) { return ScriptReply{1, "", ps_line(message)}; }

ScriptReply script_misfit(std::string_view name, std::string_view reason) {
  return ScriptReply{1, "", fmt::format("winsim powershell.exe: the script looks like {} but {}\n", name, reason)};
}

}  // namespace winsim::powershell
