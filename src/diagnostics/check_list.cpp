#include "diagnostics/check_list.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/arch.hpp"
#include "core/log_writer.hpp"
#include "core/try.hpp"
#include "diagnostics/appx_check.hpp"
#include "diagnostics/free_space_rules.hpp"
#include "diagnostics/machine_checks.hpp"
#include "diagnostics/network_check.hpp"
#include "diagnostics/probe_thread.hpp"
#include "install/appx_policy.hpp"
#include "platform/system_facts.hpp"
#include "sources/package_files.hpp"

namespace qn::diagnostics {

std::vector<EnvCheck> run_env_checks(App& app, bool download_only, std::string_view arch) {
  const RunLanguage lang = RunLanguage::current();
  std::optional<std::filesystem::path> package;
  if (auto file = sources::package_file_for_arch(app, arch)) package = std::move(file->path);

  // The thread owns copies of all it reads.
  ProbeThread<EnvCheck> network([arch = std::string(arch), lang, package] {
    return check_network_sources(arch, lang, package);
  });
  auto join_network = [&] { return network.join().value_or(network_check_lost(lang)); };

  std::vector<EnvCheck> checks;
  checks.push_back(check_os_item(read_windows_version(), lang));
  checks.push_back(check_arch_item(arch, lang));
  if (download_only) {
    EnvCheck net = join_network();
    checks.push_back(check_disk_space(app, lang, arch));
    checks.push_back(std::move(net));
    return checks;
  }
  checks.push_back(check_disk_space(app, lang, std::nullopt));
  checks.push_back(check_appx_item(install::read_appx_policy_state(), lang));
  checks.push_back(join_network());
  checks.push_back(check_admin_item(platform::is_user_an_admin(), lang));
  return checks;
}

Result<std::vector<EnvCheck>> check_env_body(App& app, std::optional<bool> download_only,
                                             std::optional<std::string> arch) {
  const bool only_download = download_only.value_or(false);
  auto parsed = QN_TRY(only_download ? parse_arch(arch ? std::optional<std::string_view>(*arch) : std::nullopt)
                              : parse_arch(std::nullopt));
  auto checks = run_env_checks(app, only_download, arch_name(parsed));
  for (const auto& check : checks) {
    write_log_line(app, fmt::format("[env] {} {}: {}", check.status, check.id, check.detail));
  }
  return checks;
}

Result<nlohmann::ordered_json> check_env_json(App& app, std::optional<bool> download_only,
                                              std::optional<std::string> arch) {
  auto checks = QN_TRY(check_env_body(app, download_only, std::move(arch)));
  return env_checks_json(checks);
}

}  // namespace qn::diagnostics
