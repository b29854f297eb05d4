#include "diagnostics/diagnostics_report.hpp"

#include <algorithm>

#include "core/app_context.hpp"
#include "core/app_ctx.hpp"
#include "core/arch.hpp"
#include "core/pkg_dir.hpp"
#include "core/redaction.hpp"
#include "core/settings_store.hpp"
#include "diagnostics/alternative_drive.hpp"
#include "diagnostics/dns_probe.hpp"
#include "diagnostics/env_checks.hpp"
#include "diagnostics/os_version.hpp"
#include "diagnostics/probe_thread.hpp"
#include "diagnostics/proxy_probe.hpp"
#include "diagnostics/report_history.hpp"
#include "diagnostics/report_probes.hpp"
#include "diagnostics/self_info.hpp"
#include "install/registration_query.hpp"
#include "platform/system_facts.hpp"

namespace qn {
namespace {

using nlohmann::json;

json optional_text(const std::optional<std::string_view>& text) {
  return text ? json(std::string(*text)) : json(nullptr);
}

bool net_passed(const std::vector<EnvCheck>& checks) {
  auto net = std::find_if(checks.begin(), checks.end(), [](const EnvCheck& check) { return check.id == "net"; });
  return net != checks.end() && net->status == k_status_ok;
}

std::string_view account_kind(App& app, bool admin) {
  if (is_cross_account_admin(app)) return "cross_admin";
  return admin ? "admin" : "user";
}

}  // namespace

Result<json> run_diagnostics(App& app) { return run_diagnostics(app, DiagnosticsTimings{}); }

Result<json> run_diagnostics(App& app, const DiagnosticsTimings& timings) {
  const auto start = ReportClock::now();
  const std::vector<std::string> dns_hosts = dns_probe_hosts();
  const auto dns = start_dns_probe(start, dns_hosts);
  const RunLanguage lang = RunLanguage::current();
  const bool admin = platform::is_user_an_admin();

  ProbeThread<bool> components([] { return probe_ps_components(); });
  ProbeThread<RegistrationAnswer> registration([] { return query_registration(); });
  ProbeThread<ProvisioningAnswer> provisioning([admin] { return probe_provisioning(admin); });
  ProbeThread<InstallerSelfInfo> self_info([&app] { return read_installer_self_info(app); });

  std::vector<EnvCheck> checks = run_env_checks(app, false, detect_cpu_arch());

  const bool components_ready = components.join().value_or(false);
  const RegistrationAnswer registered =
      registration.join().value_or(RegistrationAnswer(std::unexpected(CmdError{"REGISTRATION_UNKNOWN", "", ""})));
  const ProvisioningAnswer provisioned = provisioning.join().value_or(ProvisioningAnswer{.state = "unknown", .version = {}});
  const InstallerSelfInfo self = self_info.join().value_or(InstallerSelfInfo{});

  // The environment items may name the user's folders; the items below never do.
  const auto rules = build_redaction_list(app);
  for (auto& check : checks) check.detail = redact_report_text(check.detail, rules);

  const auto resolution = dns->wait_until(start + timings.dns_deadline);
  const bool proxy = detect_proxy();
  checks.push_back(dns_item(resolution, timings.dns_deadline, dns_hosts, lang));
  checks.push_back(proxy_item(proxy, net_passed(checks), lang));
  checks.push_back(components_item(components_ready, lang));
  checks.push_back(installed_item(registered, lang));
  if (auto cache = cache_item(app, lang)) checks.push_back(std::move(*cache));

  auto pkg_dir = resolve_pkg_dir(app);
  if (!pkg_dir) return std::unexpected(pkg_dir.error());
  const auto suggestion = find_alternative_drive(*pkg_dir);

  json items = json::array();
  for (const auto& check : checks) items.push_back(env_check_report_json(check));
  json report = json::object();
  report["account"] = account_kind(app, admin);
  report["architecture"] = detect_cpu_arch();
  report["checks"] = std::move(items);
  report["history"] = report_history(load_settings(app));
  report["installed_version"] = registered && *registered ? json(**registered) : json(nullptr);
  report["installer"] = k_app_version;
  report["installer_kind"] = self.kind;
  report["ok"] = !has_failed_check(checks);
  report["os"] = describe_os_version();
  report["provisioned_version"] = provisioned.state == "provisioned" && provisioned.version ? json(*provisioned.version)
                                                                                         : json(nullptr);
  report["provisioning"] = provisioned.state;
  report["signature_status"] = self.signature;
  report["suggestion"] = suggestion ? json(*suggestion) : json(nullptr);
  report["task_source"] = optional_text(self.task_origin);
  return report;
}

}  // namespace qn
