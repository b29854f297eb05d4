#include "diagnostics/diagnostic_log.hpp"

#include <fmt/format.h>

#include "core/app_handle.hpp"
#include "core/arch.hpp"
#include "core/log_writer.hpp"
#include "core/product_config.hpp"
#include "core/redaction.hpp"
#include "core/run_paths.hpp"
#include "core/text_util.hpp"
#include "core/ui_language.hpp"
#include "diagnostics/os_version.hpp"
#include "install/appx_policy.hpp"
#include "platform/system_facts.hpp"

namespace qn::diagnostics {
namespace {

std::string optional_number(const std::optional<std::uint32_t>& value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}

}  // namespace

std::string read_log_for_summary(bool current_only, LogState* state, App& app) {
  if (!current_only) {
    if (auto path = installer_log_path(app)) {
      if (auto tail = read_file_tail(*path, k_log_view_bytes); tail && !trim_ws(*tail).empty()) return std::move(*tail);
    }
  }
  return state ? state->snapshot() : std::string();
}

std::string diagnostic_summary_header(App& app) {
  const install::AppxPolicyState policy = install::read_appx_policy_state();
  std::string header = "===== Diagnostic Summary (PII Redacted) =====\n";
  header += fmt::format("Installer : v{} (arch={}, admin={}, cross_account={}, lang={})\n", k_app_version, detect_cpu_arch(),
                        platform::is_user_an_admin(), is_cross_account_admin(app), ui_language_code());
  header += fmt::format("OS        : {}\n", describe_os_version());
  header += fmt::format("AppX      : AppXSvc={}, ClipSVC={}, GPO={}, Unlock={}\n", install::service_state_text(policy.appxsvc),
                        install::service_state_text(policy.clipsvc), optional_number(policy.gpo), optional_number(policy.unlock));
  header += "=============================================\n";
  return header;
}

Result<std::string> get_last_log_body(App& app, std::optional<bool> current_only) {
  const bool session_only = current_only.value_or(false);
  const std::string text = read_log_for_summary(session_only, app.state<LogState>(), app);
  if (!session_only && trim_ws(text).empty()) return std::string();
  const std::string redacted = redact_report_text(text, build_redaction_list(app));
  return diagnostic_summary_header(app) + redacted;
}

}  // namespace qn::diagnostics
