#pragma once
// How the product's connections reach the services: host routes and the trust anchors.
#include <optional>
#include <string>
#include <vector>

namespace qn::platform {

struct NetworkRouting {
  // libcurl connect-to entries, "HOST:PORT:ADDRESS:PORT"; the request keeps its host name in
  // the Host header, in SNI and in the certificate check.
  std::vector<std::string> connect_to;
  // A CA bundle to trust instead of the system's store; none means the system's store.
  std::optional<std::string> ca_file;
  // The machine knows the routed names only (a simulated machine): the system resolver must
  // never be asked, and any other name is unknown.
  bool routes_only = false;
};

// Read afresh on every call; without a routing file there are no routes and the system's
// trust store is used. An unreadable or malformed file counts as absent. A simulated machine
// resolves its routed names only, with or without the file.
NetworkRouting read_network_routing();

}  // namespace qn::platform
