#pragma once
// Whether libcurl may ask the system resolver for a hop's name. A machine that knows only its
// routed names (the simulated one) has no resolver to ask: there only address literals, which
// need none, are looked up, and any other name is refused before a resolver is started, so it
// fails exactly as a name the resolver does not know (CURLE_COULDNT_RESOLVE_HOST, or
// CURLE_COULDNT_RESOLVE_PROXY for a proxy's name) and no query ever leaves the machine.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn::net {

struct HopTarget {
  std::string_view host;  // as the URL writes it; an IPv6 host keeps its brackets
  std::string_view port;  // the URL's port, or the scheme's
  const std::optional<std::string>& proxy;  // none or empty: direct
  const std::vector<std::string>& connect_to;  // "HOST:PORT:ADDRESS:PORT" entries
};

// The name libcurl looks up for the hop: the proxy's host when it goes through one, else the
// address of the connect-to entry for the host and port, else the host itself.
std::string name_looked_up(const HopTarget& hop);

// An IPv4 or IPv6 address written out (brackets allowed), which resolves without a resolver.
bool is_address_literal(std::string_view name);

}  // namespace qn::net
