#include "net/proxy_choice.hpp"

#include <vector>

#include "core/text_util.hpp"
#include "platform/env.hpp"
#include "platform/registry.hpp"

namespace qn::net {
namespace {

constexpr std::string_view k_internet_settings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::optional<std::string> env_either_case(std::string_view lower, std::string_view upper) {
  for (auto name : {lower, upper}) {
    if (auto value = platform::get_env(name); value && !trim_ws(*value).empty()) return std::string(trim_ws(*value));
  }
  return std::nullopt;
}

std::string registry_text(std::string_view name) {
  auto value = platform::read_registry_value(platform::Hive::current_user, k_internet_settings, name);
  if (!value || (value->type != platform::RegType::sz && value->type != platform::RegType::expand_sz)) return {};
  return std::string(trim_ws(value->text));
}

std::vector<std::string_view> split(std::string_view list, char separator) {
  std::vector<std::string_view> items;
  while (true) {
    const auto at = list.find(separator);
    const auto item = trim_ws(list.substr(0, at));
    if (!item.empty()) items.push_back(item);
    if (at == std::string_view::npos) break;
    list.remove_prefix(at + 1);
  }
  return items;
}

// "*" matches any run of characters; both sides are lower case.
bool glob_matches(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == text[t] || pattern[p] == '?')) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// An IPv6 host comes with brackets from the URL parser; patterns are written without them.
std::string bare_host(std::string_view host) {
  std::string name = ascii_lower(host);
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  return name;
}

// ProxyServer is either one address for every scheme or "scheme=address" entries.
std::optional<std::string> system_proxy_for(std::string_view server, std::string_view scheme) {
  if (server.find('=') == std::string_view::npos) return std::string(server);
  for (auto entry : split(server, ';')) {
    const auto equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    if (ascii_lower(trim_ws(entry.substr(0, equals))) != scheme) continue;
    const auto address = trim_ws(entry.substr(equals + 1));
    if (!address.empty()) return std::string(address);
  }
  return std::nullopt;
}

std::string with_scheme(std::string address) {
  if (address.find("://") == std::string::npos) address = "http://" + address;
  return address;
}

}  // namespace

ProxySources read_proxy_sources() {
  ProxySources sources;
  sources.env.https_proxy = env_either_case("https_proxy", "HTTPS_PROXY");
  sources.env.http_proxy = env_either_case("http_proxy", "HTTP_PROXY");
  sources.env.all_proxy = env_either_case("all_proxy", "ALL_PROXY");
  sources.env.no_proxy = env_either_case("no_proxy", "NO_PROXY");
  auto enable = platform::read_registry_value(platform::Hive::current_user, k_internet_settings, "ProxyEnable");
  sources.system.enabled = enable && (enable->type == platform::RegType::dword || enable->type == platform::RegType::qword) &&
                           enable->number != 0;
  sources.system.server = registry_text("ProxyServer");
  sources.system.override_list = registry_text("ProxyOverride");
  return sources;
}

bool no_proxy_matches(std::string_view list, std::string_view host) {
  const std::string name = bare_host(host);
  for (auto entry : split(list, ',')) {
    std::string pattern = ascii_lower(entry);
    if (pattern == "*") return true;
    if (pattern.starts_with("*.")) pattern.erase(0, 2);
    else if (pattern.starts_with('.')) pattern.erase(0, 1);
    if (pattern.size() >= 2 && pattern.front() == '[' && pattern.back() == ']') pattern = pattern.substr(1, pattern.size() - 2);
    if (pattern.empty()) continue;
    if (name == pattern) return true;
    if (name.size() > pattern.size() && name.ends_with(pattern) && name[name.size() - pattern.size() - 1] == '.') return true;
  }
  return false;
}

bool proxy_override_matches(std::string_view list, std::string_view host) {
  const std::string name = bare_host(host);
  for (auto entry : split(list, ';')) {
    const std::string pattern = ascii_lower(entry);
    if (pattern == "<local>") {
      if (name.find('.') == std::string::npos && name.find(':') == std::string::npos) return true;
      continue;
    }
    if (glob_matches(pattern, name)) return true;
  }
  return false;
}

std::optional<std::string> choose_proxy(const ProxySources& sources, std::string_view scheme, std::string_view host) {
  const std::string wanted = ascii_lower(scheme);
  const auto& env = sources.env;
  if (env.https_proxy || env.http_proxy || env.all_proxy) {
    std::optional<std::string> proxy = wanted == "https" ? env.https_proxy : wanted == "http" ? env.http_proxy : std::nullopt;
    if (!proxy) proxy = env.all_proxy;
    if (!proxy || (env.no_proxy && no_proxy_matches(*env.no_proxy, host))) return std::nullopt;
    return proxy;
  }
  const auto& system = sources.system;
  if (!system.enabled || system.server.empty()) return std::nullopt;
  auto proxy = system_proxy_for(system.server, wanted);
  if (!proxy || proxy_override_matches(system.override_list, host)) return std::nullopt;
  return with_scheme(*proxy);
}

}  // namespace qn::net
