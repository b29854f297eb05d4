#include "state/services.hpp"

#include <functional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "registry_names.hpp"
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

namespace {

// Service names, like the registry's, compare ignoring case.
void erase_named(json& object, const std::function<bool(const std::string&)>& named) {
  for (auto it = object.begin(); it != object.end();) it = named(it.key()) ? object.erase(it) : std::next(it);
}

}  // namespace

std::expected<void, std::string> delete_service(const std::filesystem::path& machine, std::string_view service) {
  const std::string key = service_registry_key(service);
  auto removed = sim::update_state(machine, "registry.json", [&](json& registry) {
    erase_named(registry, [&](const std::string& name) { return sim::is_key_or_below(name, key); });
  });
  if (!removed) return removed;
  return sim::update_state(machine, "services.json", [&](json& services) {
    erase_named(services, [&](const std::string& name) { return sim::same_registry_name(name, service); });
  });
}

}  // namespace winsim
