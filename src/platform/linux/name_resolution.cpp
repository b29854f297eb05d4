#include "platform/name_resolution.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/network.hpp"
#include "sim_store.hpp"

namespace qn::platform {
namespace {

bool lookup(const std::string& host, std::uint16_t port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  const int result = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (found != nullptr) ::freeaddrinfo(found);
  return result == 0 && found != nullptr;
}

// The simulated machine's network knows the hosts it routes and no others: a routed host
// resolves to its route's address (looked up numerically), so a test never asks a real DNS
// server. The fact `dns_delay_ms` makes the resolver slow on purpose.
bool simulated_lookup(std::string_view host, std::uint16_t port) {
  if (auto delay = sim::machine_fact("dns_delay_ms"); delay && delay->is_number_unsigned()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay->get<std::uint64_t>()));
  }
  const std::string prefix = std::string(host) + ":" + std::to_string(port) + ":";
  for (const auto& entry : read_network_routing().connect_to) {
    if (!entry.starts_with(prefix)) continue;
    const std::string target = entry.substr(prefix.size());
    const auto colon = target.rfind(':');
    if (colon == std::string::npos || colon == 0) continue;
    if (lookup(target.substr(0, colon), port, AI_NUMERICHOST)) return true;
  }
  return false;
}

}  // namespace

bool resolve_host(std::string_view host, std::uint16_t port) {
  if (host.empty() || host.find('\0') != std::string_view::npos) return false;
  if (sim::root()) return simulated_lookup(host, port);
  return lookup(std::string(host), port, 0);
}

}  // namespace qn::platform
