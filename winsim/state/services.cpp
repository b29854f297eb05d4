#include "state/services.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim_store.hpp"

namespace winsim {
namespace sim = qn::platform::sim;
using nlohmann::json;

std::string service_registry_key(std::string_view service) {
  return fmt::format("HKLM\\SYSTEM\\CurrentControlSet\\Services\\{}", service);
}

std::optional<std::uint32_t> start_type_value(std::string_view name) {
  if (name == "boot") return 0;
  if (name == "system") return 1;
  if (name == "auto") return 2;
  if (name == "demand") return 3;
  if (name == "disabled") return 4;
  return std::nullopt;
}

std::expected<void, std::string> set_service(const std::filesystem::path& machine, std::string_view service,
                                             std::uint32_t start, std::string_view state) {
  auto written = sim::update_state(machine, "registry.json", [&](json& registry) {
    registry[service_registry_key(service)]["Start"] = json{{"type", "REG_DWORD"}, {"data", start}};
  });
  if (!written || state.empty()) return written;
  return sim::update_state(machine, "services.json", [&](json& services) {
    services[std::string(service)]["state"] = std::string(state);
  });
}

std::expected<void, std::string> delete_service(const std::filesystem::path& machine, std::string_view service) {
  auto removed = sim::update_state(machine, "registry.json", [&](json& registry) {
    const std::string key = service_registry_key(service);
    for (auto it = registry.begin(); it != registry.end();) {
      const std::string& name = it.key();
      const bool below = name == key || (name.size() > key.size() && name.starts_with(key) && name[key.size()] == '\\');
      it = below ? registry.erase(it) : std::next(it);
    }
  });
  if (!removed) return removed;
  return sim::update_state(machine, "services.json", [&](json& services) { services.erase(std::string(service)); });
}

}  // namespace winsim
