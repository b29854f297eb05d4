#pragma once
// The proxy of one request: the environment first, then the user's Internet Settings. We pick
// it ourselves on every hop and hand libcurl the answer, so libcurl's own environment reading
// (which ignores upper-case HTTP_PROXY) never decides.
#include <optional>
#include <string>
#include <string_view>

namespace qn::net {

// The environment's proxy variables; each is the lower-case name's value, else the
// upper-case one's, an empty value counting as unset.
struct ProxyEnvironment {
  std::optional<std::string> https_proxy;
  std::optional<std::string> http_proxy;
  std::optional<std::string> all_proxy;
  std::optional<std::string> no_proxy;
};

// ProxyEnable, ProxyServer and ProxyOverride of the user's Internet Settings.
struct SystemProxySettings {
  bool enabled = false;
  std::string server;
  std::string override_list;
};

struct ProxySources {
  ProxyEnvironment env;
  SystemProxySettings system;
};

ProxySources read_proxy_sources();

// The proxy address for a request to scheme://host, or nothing to connect directly. When any
// proxy variable is set the environment alone decides (with NO_PROXY); otherwise an enabled
// system proxy applies unless ProxyOverride names the host.
std::optional<std::string> choose_proxy(const ProxySources& sources, std::string_view scheme, std::string_view host);

// NO_PROXY: comma-separated names; "*" matches every host, a name matches itself and its
// subdomains (a leading "." or "*." is allowed), ASCII case ignored.
bool no_proxy_matches(std::string_view list, std::string_view host);

// ProxyOverride: semicolon-separated patterns with "*" wildcards; "<local>" matches names
// without a dot.
bool proxy_override_matches(std::string_view list, std::string_view host);

}  // namespace qn::net
