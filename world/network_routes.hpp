#pragma once
// Tells the simulated machine where the world's hosts are: `network.json` in the machine
// folder, {"routes": {"HOST:443": "127.0.0.1:PORT", ...}, "ca_file": "PATH"}. The product
// applies the routes with CURLOPT_CONNECT_TO and trusts the CA file with CURLOPT_CAINFO.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace qn::world {

inline constexpr const char* k_network_file = "network.json";

// Routes every host to the port (other routes stay) and names the CA file.
std::expected<void, std::string> write_network_routes(const std::filesystem::path& machine,
                                                      const std::vector<std::string>& hosts, int port,
                                                      const std::filesystem::path& ca_file);

}  // namespace qn::world
