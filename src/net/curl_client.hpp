#pragma once
// The HTTP client on libcurl: its settings, its connection pool and its hop-by-hop redirects.
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "net/http_client.hpp"

namespace qn::net {

enum class RedirectRule {
  general,         // check_download_redirect
  store_delivery,  // check_store_redirect
};

struct CurlClientConfig {
  std::chrono::milliseconds connect_timeout{10000};
  std::optional<std::chrono::milliseconds> overall_timeout;  // none: no limit for a request
  std::optional<std::size_t> idle_per_host;                  // none: no limit
  bool http1_only = true;                                    // otherwise HTTP/2 when the server offers it
  std::optional<std::string> user_agent;
  RedirectRule redirects = RedirectRule::general;
  // none: every redirect that passes the rule is followed; 0: a redirect answer is the answer;
  // N: more than N redirects fail the request.
  std::optional<std::size_t> max_redirects = std::nullopt;
};

// The error is the failure text of the build.
std::expected<std::unique_ptr<HttpClient>, std::string> make_curl_client(const CurlClientConfig& config);

}  // namespace qn::net
