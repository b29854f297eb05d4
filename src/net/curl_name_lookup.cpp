#include "net/curl_name_lookup.hpp"

#include <arpa/inet.h>

#include <fmt/format.h>

#include "core/text_util.hpp"
#include "net/url.hpp"

namespace qn::net {
namespace {

std::string_view without_brackets(std::string_view name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') return name.substr(1, name.size() - 2);
  return name;
}

// A proxy may be written without its scheme ("host:port"), as libcurl accepts it.
std::string proxy_host(const std::string& proxy) {
  auto url = Url::parse(proxy.find("://") == std::string::npos ? "http://" + proxy : proxy);
  if (!url) return proxy;
  return std::string(without_brackets(url->host().value_or("")));
}

// libcurl matches a connect-to entry's host ignoring case; the address is what follows up to
// the last colon.
std::optional<std::string> routed_address(const HopTarget& hop) {
  const std::string prefix = fmt::format("{}:{}:", hop.host, hop.port);
  for (const auto& entry : hop.connect_to) {
    if (entry.size() <= prefix.size() || !equals_ascii_ci(std::string_view(entry).substr(0, prefix.size()), prefix)) continue;
    const std::string_view target = std::string_view(entry).substr(prefix.size());
    const auto colon = target.rfind(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    return std::string(without_brackets(target.substr(0, colon)));
  }
  return std::nullopt;
}

}  // namespace

std::string name_looked_up(const HopTarget& hop) {
  if (hop.proxy && !hop.proxy->empty()) return proxy_host(*hop.proxy);
  if (auto address = routed_address(hop)) return *address;
  return std::string(without_brackets(hop.host));
}

bool is_address_literal(std::string_view name) {
  const std::string text(without_brackets(name));
  unsigned char address[16];
  return ::inet_pton(AF_INET, text.c_str(), address) == 1 || ::inet_pton(AF_INET6, text.c_str(), address) == 1;
}

}  // namespace qn::net
