/*
 * Reads the machine-wide sideloading values and the deployment services' start states into one
 * snapshot, and uses it to refuse or allow the local unlock. The policy check takes a fresh
 * snapshot on every call, and enabling sideloading goes through that check before it writes to the
 * registry. No state is kept between calls, so a caller that needs the values after a change has
 * to read them again.
 */
#include "install/appx_policy.hpp"

#include "core/bilingual.hpp"
#include "core/try.hpp"
#include "install/registry_dword.hpp"
#include "platform/registry.hpp"

namespace qn::install {
namespace {

constexpr Text k_blocked_message{"组织策略已禁用旁加载", "Sideloading is disabled by organization policy"};
constexpr Text k_blocked_hint{"请联系系统管理员。安装助手不会修改组策略。",
                              "Contact your administrator. Group Policy will not be changed."};
constexpr Text k_unlock_open_message{"无法打开旁加载注册表项", "Unable to open sideloading registry key"};
constexpr Text k_unlock_write_message{"无法写入旁加载策略", "Unable to write sideloading policy"};

CmdError unlock_failed(const Text& message, const platform::RegistryError& error) {
  return CmdError{"UNLOCK_FAILED", std::string(pick(message)), error.text};
}

}  // namespace

AppxPolicyState read_appx_policy_state() {
  AppxPolicyState state;
  state.gpo = read_optional_dword(platform::Hive::local_machine, k_appx_policy_key, k_allow_all_trusted_apps);
  state.unlock = read_optional_dword(platform::Hive::local_machine, k_appmodel_unlock_key, k_allow_all_trusted_apps);
  state.appxsvc = read_service_start("AppXSvc");
  state.clipsvc = read_service_start("ClipSVC");
  return state;
}

Result<void> check_sideload_policy() {
  // An optional without a value does not equal 0u, so an unset policy passes, as does 1 or any
  // other number; only a value of 0 that was really read blocks.
  if (read_appx_policy_state().gpo == 0u) {
    return std::unexpected(CmdError{"POLICY_BLOCKED", std::string(pick(k_blocked_message)), std::string(pick(k_blocked_hint))});
  }
  return {};
}

Result<void> enable_sideloading() {
  // Returns the policy error before the first write, so under a ban neither the key nor the value
  // is touched.
  QN_TRY(check_sideload_policy());
  if (auto created = platform::create_registry_key(platform::Hive::local_machine, k_appmodel_unlock_key); !created) {
    return std::unexpected(unlock_failed(k_unlock_open_message, created.error()));
  }
  if (auto set = platform::set_registry_dword(platform::Hive::local_machine, k_appmodel_unlock_key,
                                              k_allow_all_trusted_apps, 1);
      !set) {
    return std::unexpected(unlock_failed(k_unlock_write_message, set.error()));
  }
  return {};
}

}  // namespace qn::install
