/*
 * Answers whether the user has a proxy configured, from two registry values and a few environment
 * variables, and words that answer as a report item. The sources are tried in order and the first
 * that says yes ends the search. Detection hands on only a bool, so no address can reach the
 * wording step, which reads nothing itself.
 */
#include "diagnostics/proxy_probe.hpp"

#include "core/text_util.hpp"
#include "install/registry_dword.hpp"
#include "platform/env.hpp"
#include "platform/registry.hpp"

namespace qn::diagnostics {
namespace {

constexpr std::string_view k_internet_settings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

constexpr Text k_title{"系统与环境代理", "System and environment proxy"};
constexpr Text k_none{"未发现显式代理配置。", "No explicit proxy configuration detected."};
constexpr Text k_working{"已检测到代理或自动配置，未记录地址。", "Proxy or automatic configuration detected. Addresses omitted."};
constexpr Text k_check{"检测到代理配置，请确认代理可用并允许访问官方 CDN。",
                       "Check the configured proxy and its access to the official CDN."};

bool proxy_enabled_in_settings() {
  auto value = platform::read_registry_value(platform::Hive::current_user, k_internet_settings, "ProxyEnable");
  // A value that is missing or does not convert to a number counts as off, so a failed read does
  // not show up as a proxy.
  if (!value) return false;
  auto number = install::dword_of(*value);
  return number && *number != 0;
}

bool auto_config_in_settings() {
  auto value = platform::read_registry_value(platform::Hive::current_user, k_internet_settings, "AutoConfigURL");
  // The test below reads the value's text, so the type has to be one of the two string types
  // first.
  if (!value || (value->type != platform::RegType::sz && value->type != platform::RegType::expand_sz)) return false;
  return !trim_ws(value->text).empty();
}

// Windows reads variable names in any case; here the names are case-sensitive, and the
// download clients honour the lower-case spellings too, so both count.
bool proxy_in_environment() {
  for (const char* name : {"HTTPS_PROXY", "HTTP_PROXY", "ALL_PROXY"}) {
    for (const std::string& spelling : {std::string(name), ascii_lower(name)}) {
      // A variable set to an empty string does not end the search: with HTTPS_PROXY empty and
      // http_proxy filled the answer is still true.
      if (auto value = platform::get_env(spelling); value && !value->empty()) return true;
    }
  }
  return false;
}

}  // namespace

bool detect_proxy() { return proxy_enabled_in_settings() || auto_config_in_settings() || proxy_in_environment(); }

// Without a detected proxy the item is ok whatever net_ok says; it warns only when a proxy is
// configured and the net item did not pass.
EnvCheck proxy_item(bool detected, bool net_ok, RunLanguage lang) {
  EnvCheck item{.id = "proxy", .title = lang.text(k_title), .detail = {}, .status = k_status_ok};
  if (!detected) {
    item.detail = lang.text(k_none);
  } else if (net_ok) {
    item.detail = lang.text(k_working);
  } else {
    item.status = k_status_warn;
    item.detail = lang.text(k_check);
  }
  return item;
}

}  // namespace qn::diagnostics
