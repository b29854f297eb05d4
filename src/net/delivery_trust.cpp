/*
 * Decides whether an address may be used for a Store download. Both entry points, one for the
 * address the service returns and one for each redirect, refuse credentials and require HTTPS, the
 * default port and a host under the delivery domain. Only the first also rewrites known plain-HTTP
 * hosts to their HTTPS counterparts; a redirect has to qualify as it stands.
 */
#include "net/delivery_trust.hpp"

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/text_util.hpp"
#include "net/service_hosts.hpp"
#include "net/url.hpp"

namespace qn::net {
namespace {

constexpr Text k_bad_url{"微软分发服务返回了无效下载地址", "Microsoft SFS returned an invalid download URL"};
constexpr Text k_credentials{"拒绝包含凭据的下载地址", "Download URL with credentials rejected"};
constexpr std::string_view k_missing_host = "Missing download host";
constexpr std::string_view k_map_failed = "Failed to map Store HTTPS host";
constexpr Text k_untrusted{"拒绝不受信任的商店下载主机或非 HTTPS 协议",
                           "Rejected untrusted Microsoft Store host or non-HTTPS URL"};

// Upper case is not accepted, so callers lower the name first.
bool is_host_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'; }
bool is_label_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// An empty user or password counts as none.
bool carries_credentials(const Url& url) {
  const auto user = url.user();
  const auto password = url.password();
  return (user && !user->empty()) || (password && !password->empty());
}

bool is_default_https_port(const Url& url) {
  const auto port = url.port();
  return !port || *port == "443";
}

// The HTTPS counterpart of a plain-HTTP family host: the single-label prefix moved onto the
// matching HTTPS suffix.
std::optional<std::string> https_family_host(const std::string& host) {
  const std::string download_host(k_store_download_host);
  const std::pair<std::string, std::string> families[] = {
      {std::string(k_plain_http_marker_1) + download_host, std::string(k_https_marker_1) + download_host},
      {std::string(k_plain_http_marker_2) + download_host, std::string(k_https_marker_2) + download_host},
  };
  for (const auto& [plain, secure] : families) {
    // The strict size comparison demands at least one character in front of the suffix.
    if (host.size() <= plain.size() || !host.ends_with(plain)) continue;
    const std::string_view prefix(host.data(), host.size() - plain.size());
    bool single_label = true;
    // A dot is not a label character, so a prefix like "a.b" is not mapped, while "a" is.
    for (char c : prefix) single_label = single_label && is_label_char(c);
    if (single_label) return std::string(prefix) + secure;
  }
  return std::nullopt;
}

}  // namespace

bool is_trusted_delivery_host(std::string_view host) {
  const std::string name = ascii_lower(trim_ws(host));
  // Turns away anything beyond plain ASCII host names, such as colons, brackets or percent signs.
  for (char c : name) {
    if (!is_host_char(c)) return false;
  }
  // Hosts of the plain-HTTP families are refused even over HTTPS, so validate_delivery_url has to
  // map them before it asks here.
  if (name.find(k_plain_http_marker_1) != std::string::npos) return false;
  if (name.find(k_plain_http_marker_2) != std::string::npos) return false;
  // The leading dot ties the match to a label boundary: for a domain "example.test",
  // "a.example.test" passes, but "example.test" and "badexample.test" do not.
  return name.ends_with(fmt::format(".{}", k_store_delivery_domain));
}

std::optional<std::string> check_store_redirect(const RedirectAttempt& attempt) {
  // Five earlier entries end the chain, whatever the next target is.
  if (attempt.previous.size() >= 5) return "too many redirects";
  auto next = Url::parse(attempt.next);
  if (next && carries_credentials(*next)) return "redirect URL contains credentials";
  if (next && next->scheme() == "https" && is_default_https_port(*next)) {
    if (auto host = next->host(); host && is_trusted_delivery_host(*host)) return std::nullopt;
  }
  // Also the answer for a target that does not parse or has no host.
  return "untrusted Microsoft Store redirect target";
}

Result<DeliveryUrl> validate_delivery_url(std::string_view text) {
  auto parsed = Url::parse(trim_ws(text));
  if (!parsed) return std::unexpected(new_cmd_error("STORE_BAD_URL", pick(k_bad_url), parsed.error()));
  Url url = std::move(*parsed);
  if (carries_credentials(url)) return std::unexpected(new_cmd_error("STORE_BAD_URL", pick(k_credentials), ""));
  const auto written_host = url.host();
  if (!written_host || written_host->empty()) {
    return std::unexpected(new_cmd_error("STORE_BAD_URL", k_missing_host, ""));
  }

  const std::string scheme = url.scheme();
  // Other schemes are not upgraded; they keep their scheme and fail the check below.
  if (auto mapped = https_family_host(ascii_lower(*written_host)); mapped && (scheme == "http" || scheme == "https")) {
    // The setters return something truthy on failure, so entering the branch means the change was
    // not made.
    if (url.set_scheme("https")) return std::unexpected(new_cmd_error("STORE_BAD_URL", k_map_failed, ""));
    // A port written for plain HTTP, such as 8080, would fail the default-port check after the
    // switch to HTTPS.
    url.clear_port();
    if (url.set_host(*mapped)) return std::unexpected(new_cmd_error("STORE_BAD_URL", k_map_failed, ""));
  }

  // Read again because the mapping may have replaced the host. The check below runs on the final
  // address, mapped or not.
  const std::string host = ascii_lower(url.host().value_or(""));
  if (url.scheme() != "https" || !is_default_https_port(url) || !is_trusted_delivery_host(host)) {
    return std::unexpected(new_cmd_error("STORE_UNTRUSTED_HOST", pick(k_untrusted), host));
  }
  // The parser keeps a host as written; the address we request carries it in lower case.
  url.set_host(host);
  // The display form leaves out the query, which stays in the address that is downloaded.
  return DeliveryUrl{.url = url.text(), .display_url = fmt::format("https://{}{}", host, url.path())};
}

}  // namespace qn::net
