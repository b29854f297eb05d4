#include "host_roles.hpp"

#include <cctype>

#include "net/service_hosts.hpp"
#include "platform/ascii_case.hpp"

namespace qn::world {
namespace {

using platform::ascii_lower;

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool is_label_text(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

std::string_view authority_and_rest(std::string_view url) {
  const size_t scheme = url.find("://");
  return scheme == std::string_view::npos ? std::string_view() : url.substr(scheme + 3);
}

}  // namespace

std::string vendor_cdn_host() { return std::string(net::k_vendor_cdn_host); }
std::string store_catalog_host() { return std::string(net::k_store_catalog_host); }
std::string store_content_host() { return std::string(net::k_store_content_host); }
std::string store_download_host() { return std::string(net::k_store_download_host); }

HostRole role_of(std::string_view host) {
  const std::string name = ascii_lower(host);
  if (name == net::k_vendor_cdn_host) return HostRole::vendor_cdn;
  if (name == net::k_store_catalog_host) return HostRole::store_catalog;
  if (name == net::k_store_content_host) return HostRole::store_content;
  if (name == net::k_releases_host) return HostRole::releases;
  if (url_host(net::k_repo_page) == name) return HostRole::repo;
  if (name == net::k_store_download_host ||
      ends_with(name, std::string(".") + std::string(net::k_store_delivery_domain))) {
    return HostRole::store_delivery;
  }
  return HostRole::other;
}

std::optional<std::string> https_counterpart(std::string_view host) {
  const std::string name = ascii_lower(host);
  const std::pair<std::string_view, std::string_view> families[] = {
      {net::k_plain_http_marker_1, net::k_https_marker_1},
      {net::k_plain_http_marker_2, net::k_https_marker_2},
  };
  for (const auto& [plain, secure] : families) {
    const std::string suffix = std::string(plain) + std::string(net::k_store_download_host);
    if (name.size() > suffix.size() && ends_with(name, suffix)) {
      const std::string prefix = name.substr(0, name.size() - suffix.size());
      if (is_label_text(prefix)) return prefix + std::string(secure) + std::string(net::k_store_download_host);
    }
  }
  return std::nullopt;
}

std::optional<std::string> url_host(std::string_view url) {
  std::string_view rest = authority_and_rest(url);
  const size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (const size_t colon = authority.find(':'); colon != std::string_view::npos) authority = authority.substr(0, colon);
  if (authority.empty()) return std::nullopt;
  return ascii_lower(authority);
}

std::string url_path(std::string_view url) {
  std::string_view rest = authority_and_rest(url);
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return "/";
  std::string_view path = rest.substr(slash);
  return std::string(path.substr(0, path.find_first_of("?#")));
}

}  // namespace qn::world
