#include "platform/network.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "sim_store.hpp"

namespace qn::platform {
namespace {

// "HOST:443" routed to "127.0.0.1:PORT" becomes "HOST:443:127.0.0.1:PORT"; anything else
// is skipped, so that a broken entry can never route a host somewhere unintended.
std::optional<std::string> connect_to_entry(const std::string& from, const nlohmann::json& to) {
  if (!to.is_string()) return std::nullopt;
  const std::string target = to.get<std::string>();
  const auto from_colon = from.rfind(':');
  const auto to_colon = target.rfind(':');
  if (from_colon == std::string::npos || from_colon == 0 || from_colon + 1 == from.size()) return std::nullopt;
  if (to_colon == std::string::npos || to_colon == 0 || to_colon + 1 == target.size()) return std::nullopt;
  return from + ":" + target;
}

}  // namespace

NetworkRouting read_network_routing() {
  NetworkRouting routing;
  auto machine = sim::root();
  if (!machine) return routing;
  routing.routes_only = true;
  std::ifstream in(*machine / "network.json", std::ios::binary);
  if (!in) return routing;
  std::stringstream buffer;
  buffer << in.rdbuf();
  auto document = nlohmann::json::parse(buffer.str(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) return routing;
  if (auto routes = document.find("routes"); routes != document.end() && routes->is_object()) {
    for (const auto& [from, to] : routes->items()) {
      if (auto entry = connect_to_entry(from, to)) routing.connect_to.push_back(*entry);
    }
  }
  if (auto ca = document.find("ca_file"); ca != document.end() && ca->is_string() && !ca->get<std::string>().empty()) {
    routing.ca_file = ca->get<std::string>();
  }
  return routing;
}

}  // namespace qn::platform
