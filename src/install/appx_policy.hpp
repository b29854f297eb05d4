#pragma once
// The sideloading policy and the deployment services' start states, and the one repair of the
// policy the assistant makes: allowing trusted apps in the machine's local settings.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/cmd_error.hpp"
#include "install/service_state.hpp"

namespace qn::install {

struct AppxPolicyState {
  std::optional<std::uint32_t> gpo;  // Group Policy AllowAllTrustedApps
  ServiceState appxsvc;
  ServiceState clipsvc;
  std::optional<std::uint32_t> unlock;  // local AllowAllTrustedApps under AppModelUnlock

  bool operator==(const AppxPolicyState&) const = default;
};

// Under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view k_appx_policy_key = "SOFTWARE\\Policies\\Microsoft\\Windows\\Appx";
inline constexpr std::string_view k_appmodel_unlock_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\AppModelUnlock";
inline constexpr std::string_view k_allow_all_trusted_apps = "AllowAllTrustedApps";

AppxPolicyState read_appx_policy_state();

// POLICY_BLOCKED when Group Policy sets AllowAllTrustedApps to 0; the local value is not
// consulted, since it cannot lift a policy.
Result<void> check_sideload_policy();

// Sets the local AllowAllTrustedApps to 1. Needs administrator rights; never overrides a
// forbidding policy.
Result<void> enable_sideloading();

}  // namespace qn::install
