#include "diagnostics/diagnostics_report.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/arch.hpp"
#include "core/pkg_dir.hpp"
#include "core/product_config.hpp"
#include "core/redaction.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/try.hpp"
#include "diagnostics/alternative_drive.hpp"
#include "diagnostics/check_list.hpp"
#include "diagnostics/dns_probe.hpp"
#include "diagnostics/os_version.hpp"
#include "diagnostics/probe_thread.hpp"
#include "diagnostics/proxy_probe.hpp"
#include "diagnostics/report_history.hpp"
#include "diagnostics/report_probes.hpp"
#include "diagnostics/self_info.hpp"
#include "install/registration_query.hpp"
#include "platform/system_facts.hpp"

namespace qn::diagnostics {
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

// What the report is made of: the environment items, then the items of the probes.
struct Findings {
  std::vector<EnvCheck> checks;
  bool components_ready = false;
  RegistrationAnswer registered;
  ProvisioningAnswer provisioned;
  InstallerSelfInfo self;
};

// The environment checks run on this thread while the four probes run on theirs; a probe
// without an answer counts as failed.
Findings run_checks_beside_probes(App& app, bool admin) {
  ProbeThread<bool> components([] { return probe_ps_components(); });
  ProbeThread<RegistrationAnswer> registration([] { return install::query_registration(); });
  ProbeThread<ProvisioningAnswer> provisioning([admin] { return probe_provisioning(admin); });
  ProbeThread<InstallerSelfInfo> self_info([&app] { return read_installer_self_info(app); });

  std::vector<EnvCheck> checks = run_env_checks(app, false, detect_cpu_arch());

  return Findings{
      .checks = std::move(checks),
      .components_ready = components.join().value_or(false),
      .registered =
          registration.join().value_or(RegistrationAnswer(std::unexpected(CmdError{"REGISTRATION_UNKNOWN", "", ""}))),
      .provisioned = provisioning.join().value_or(ProvisioningAnswer{.state = "unknown", .version = {}}),
      .self = self_info.join().value_or(InstallerSelfInfo{}),
  };
}

// The environment items may name the user's folders; the items added after them never do.
void redact_environment_items(App& app, std::vector<EnvCheck>& checks) {
  const auto rules = build_redaction_list(app);
  for (auto& check : checks) check.detail = redact_report_text(check.detail, rules);
}

void add_probe_items(App& app, Findings& found, const std::optional<DnsProbeResult>& resolution,
                     const DiagnosticsTimings& timings, const std::vector<std::string>& dns_hosts, RunLanguage lang) {
  const bool proxy = detect_proxy();
  found.checks.push_back(dns_item(resolution, timings.dns_deadline, dns_hosts, lang));
  found.checks.push_back(proxy_item(proxy, net_passed(found.checks), lang));
  found.checks.push_back(components_item(found.components_ready, lang));
  found.checks.push_back(installed_item(found.registered, lang));
  if (auto cache = cache_item(app, lang)) found.checks.push_back(std::move(*cache));
}

json build_report(App& app, bool admin, const Findings& found, const std::optional<std::string>& suggestion) {
  json items = json::array();
  for (const auto& check : found.checks) items.push_back(env_check_report_json(check));
  json report = json::object();
  report["account"] = account_kind(app, admin);
  report["architecture"] = detect_cpu_arch();
  report["checks"] = std::move(items);
  report["history"] = report_history(load_settings(app));
  report["installed_version"] = found.registered && *found.registered ? json(**found.registered) : json(nullptr);
  report["installer"] = k_app_version;
  report["installer_kind"] = found.self.kind;
  report["ok"] = !has_failed_check(found.checks);
  report["os"] = describe_os_version();
  report["provisioned_version"] = found.provisioned.state == "provisioned" && found.provisioned.version
                                      ? json(*found.provisioned.version)
                                      : json(nullptr);
  report["provisioning"] = found.provisioned.state;
  report["signature_status"] = found.self.signature;
  report["suggestion"] = suggestion ? json(*suggestion) : json(nullptr);
  report["task_source"] = optional_text(found.self.task_origin);
  return report;
}

}  // namespace

Result<json> run_diagnostics(App& app) { return run_diagnostics(app, DiagnosticsTimings{}); }

Result<json> run_diagnostics(App& app, const DiagnosticsTimings& timings) {
  const auto start = ReportClock::now();
  const std::vector<std::string> dns_hosts = dns_probe_hosts();
  const auto dns = start_dns_probe(start, dns_hosts);
  const RunLanguage lang = RunLanguage::current();
  const bool admin = platform::is_user_an_admin();

  Findings found = run_checks_beside_probes(app, admin);
  redact_environment_items(app, found.checks);
  add_probe_items(app, found, dns->wait_until(start + timings.dns_deadline), timings, dns_hosts, lang);
  const std::filesystem::path pkg_dir = QN_TRY(resolve_pkg_dir(app));
  return build_report(app, admin, found, find_alternative_drive(pkg_dir));
}

}  // namespace qn::diagnostics
