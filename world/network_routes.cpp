/*
 * Merges host routes and the CA path into the machine's network file through a callback that edits
 * the JSON in place.
 */
#include "network_routes.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim_store.hpp"

namespace qn::world {

std::expected<void, std::string> write_network_routes(const std::filesystem::path& machine,
                                                      const std::vector<std::string>& hosts, int port,
                                                      const std::filesystem::path& ca_file) {
  return qn::platform::sim::update_state(machine, k_network_file, [&](nlohmann::json& network) {
    // Indexing a string or number by host name would throw, so a value that is not an object is
    // replaced first.
    if (!network.contains("routes") || !network["routes"].is_object()) network["routes"] = nlohmann::json::object();
    for (const auto& host : hosts) network["routes"][host + ":443"] = fmt::format("127.0.0.1:{}", port);
    network["ca_file"] = ca_file.string();
  });
}

}  // namespace qn::world
