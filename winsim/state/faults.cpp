#include "state/faults.hpp"

#include <nlohmann/json.hpp>

#include "sim_store.hpp"

namespace winsim {
namespace sim = qn::platform::sim;
using nlohmann::json;

std::expected<void, std::string> set_fault(const std::filesystem::path& machine, std::string_view kind,
                                           unsigned count, std::string_view text, std::string_view hresult) {
  return sim::update_state(machine, "faults.json", [&](json& faults) {
    if (count == 0) {
      faults.erase(std::string(kind));
      return;
    }
    faults[std::string(kind)] = json{{"remaining", count}, {"text", std::string(text)}, {"hresult", std::string(hresult)}};
  });
}

std::expected<std::optional<Fault>, std::string> take_fault(const std::filesystem::path& machine,
                                                            std::string_view kind) {
  std::optional<Fault> taken;
  auto done = sim::update_state(machine, "faults.json", [&](json& faults) {
    auto it = faults.find(std::string(kind));
    if (it == faults.end() || !it->is_object()) return;
    auto& entry = *it;
    const auto remaining = entry.value("remaining", 0u);
    if (remaining == 0) return;
    taken = Fault{entry.value("text", std::string()), entry.value("hresult", std::string())};
    if (remaining == 1) {
      faults.erase(it);
    } else {
      entry["remaining"] = remaining - 1;
    }
  });
  if (!done) return std::unexpected(done.error());
  return taken;
}

}  // namespace winsim
