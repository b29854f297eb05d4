#include "install/service_state.hpp"

#include <fmt/format.h>

#include "install/registry_dword.hpp"
#include "platform/registry.hpp"

namespace qn::install {

std::string service_key(std::string_view service) {
  return fmt::format("SYSTEM\\CurrentControlSet\\Services\\{}", service);
}

ServiceState read_service_start(std::string_view service) {
  const std::string key = service_key(service);
  if (auto opened = platform::open_registry_key(platform::Hive::local_machine, key); !opened) {
    const bool missing = opened.error().code == platform::k_error_file_not_found;
    return ServiceState{missing ? ServiceState::Kind::Missing : ServiceState::Kind::Unknown, 0};
  }
  auto start = read_optional_dword(platform::Hive::local_machine, key, "Start");
  if (!start) return ServiceState{ServiceState::Kind::Unknown, 0};
  if (*start == k_service_start_disabled) return ServiceState{ServiceState::Kind::Disabled, 0};
  return ServiceState{ServiceState::Kind::Enabled, *start};
}

std::string service_state_text(const ServiceState& state) {
  switch (state.kind) {
    case ServiceState::Kind::Enabled: return fmt::format("Enabled({})", state.start);
    case ServiceState::Kind::Disabled: return "Disabled";
    case ServiceState::Kind::Missing: return "Missing";
    case ServiceState::Kind::Unknown: return "Unknown";
  }
  return "Unknown";
}

}  // namespace qn::install
