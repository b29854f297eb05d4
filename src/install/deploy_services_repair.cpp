/*
 * Sets disabled deployment services back to manual start, with consent, and judges the outcome by
 * reading the state again. Policy comes first, then the question whether anything is disabled,
 * then the caller's permission; no setting is changed before all three are settled. For each
 * service sc.exe is tried first and a direct registry write second. Neither attempt's failure is
 * returned as an error, because the final read decides.
 */
#include "install/deploy_services_repair.hpp"

#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/system_program.hpp"
#include "core/try.hpp"
#include "install/appx_policy.hpp"
#include "install/registry_dword.hpp"
#include "install/service_state.hpp"
#include "platform/process.hpp"
#include "platform/registry.hpp"

namespace qn::install {
namespace {

constexpr std::array<std::string_view, 2> k_deploy_services = {"AppXSvc", "ClipSVC"};
constexpr std::uint32_t k_service_start_demand = 3;

constexpr Text k_repair_message{"需要确认系统更改", "System changes require confirmation"};
constexpr Text k_repair_hint{"允许按需恢复 AppXSvc 和 ClipSVC 服务，或开启本机受信任应用旁加载？不会更改组策略。",
                             "Allow restoring AppXSvc and ClipSVC or enabling local sideloading of trusted apps as "
                             "needed? Group Policy will not be changed."};
constexpr Text k_still_disabled_message{"部署服务仍被禁用", "Deployment service is still disabled"};
constexpr std::string_view k_still_disabled_hint = "AppXSvc / ClipSVC";

bool any_disabled(const AppxPolicyState& state) { return state.appxsvc.disabled() || state.clipsvc.disabled(); }

// The service's own key decides: a service whose start value cannot be read is left alone.
bool is_disabled_in_registry(std::string_view service) {
  const std::string key = service_key(service);
  // A key that cannot be opened means there is nothing here to repair, so the service is skipped
  // and no write is attempted for it.
  if (!platform::open_registry_key(platform::Hive::local_machine, key)) return false;
  // An optional without a value never equals the disabled value, so an unreadable Start also gives
  // false.
  return read_optional_dword(platform::Hive::local_machine, key, "Start") == k_service_start_disabled;
}

bool set_demand_start_with_sc(std::string_view service) {
  auto sc = resolve_system_program(std::filesystem::path("System32") / "sc.exe");
  if (!sc) return false;
  // sc.exe expects "start=" and its value as two separate arguments; joined into one, the option
  // would not be understood.
  auto run = platform::run_and_capture(
      platform::ProcessLaunch{*sc, {"config", std::string(service), "start=", "demand"}, {}});
  // A program that did not run and one that exited with an error both give false, which sends the
  // caller on to the registry write.
  return run && run->status == 0;
}

// What sc.exe would have done, done directly; whether it worked is for the final re-read.
bool set_demand_start_in_registry(std::string_view service) {
  return platform::set_registry_dword(platform::Hive::local_machine, service_key(service), "Start",
                                      k_service_start_demand)
      .has_value();
}

// Gives ["AppXSvc", "ClipSVC"] for both services and [] for none. Names are not escaped, so this
// suits only plain names like the fixed ones above.
std::string quoted_list(const std::vector<std::string_view>& names) {
  std::string list = "[";
  for (std::size_t i = 0; i < names.size(); ++i) list += fmt::format("{}\"{}\"", i == 0 ? "" : ", ", names[i]);
  return list + "]";
}

}  // namespace

CmdError repair_required_error() {
  return CmdError{"REPAIR_REQUIRED", std::string(pick(k_repair_message)), std::string(pick(k_repair_hint))};
}

Result<void> repair_deploy_services(App& app, bool allow_repair) {
  QN_TRY(check_sideload_policy());
  // With nothing disabled this succeeds even when repairs are not allowed, so the user is asked
  // only when there is something to change.
  if (!any_disabled(read_appx_policy_state())) return {};
  if (!allow_repair) {
    return std::unexpected(repair_required_error());
  }

  std::vector<std::string_view> restored;
  for (std::string_view service : k_deploy_services) {
    if (!is_disabled_in_registry(service)) continue;
    // The registry write runs only when sc.exe failed. A service for which both fail is merely
    // left out of the logged list.
    if (set_demand_start_with_sc(service) || set_demand_start_in_registry(service)) restored.push_back(service);
  }
  write_log_line(app, fmt::format("[install] restored services: {}", quoted_list(restored)));

  // The state has to be read anew, since the earlier snapshot predates the changes. This also
  // catches a service that was skipped in the loop or whose change did not last.
  if (any_disabled(read_appx_policy_state())) {
    return std::unexpected(CmdError{"SERVICE_DISABLED", std::string(pick(k_still_disabled_message)),
                                    std::string(k_still_disabled_hint)});
  }
  return {};
}

}  // namespace qn::install
