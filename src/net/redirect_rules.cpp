#include "net/redirect_rules.hpp"

#include "net/url.hpp"

namespace qn::net {

std::optional<std::string> check_download_redirect(const RedirectAttempt& attempt) {
  if (attempt.previous.size() > 10) return "too many redirects";
  auto next = Url::parse(attempt.next);
  if (!next || !next->host() || next->host()->empty()) return "invalid redirect target";
  const std::string scheme = next->scheme();
  if (scheme != "http" && scheme != "https") return "redirect to a scheme other than http or https";
  if (scheme == "http" && !attempt.previous.empty()) {
    if (auto current = Url::parse(attempt.previous.back()); current && current->scheme() == "https") {
      return "redirect from https to http";
    }
  }
  return std::nullopt;
}

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool redirect_keeps_method(long status, std::string_view method) {
  if (method == "HEAD") return true;
  if (status == 303) return false;
  if ((status == 301 || status == 302) && method == "POST") return false;
  return true;
}

}  // namespace qn::net
