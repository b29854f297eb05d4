/*
 * Defines the settings of the three HTTP clients and hands out one shared instance of each.
 * shared_client picks the slot for the requested kind and passes it the matching builder; all the
 * builders go through build_client, which turns a failure text into a network error.
 */
#include "net/http_client.hpp"

#include "core/text_util.hpp"
#include "net/build_once.hpp"
#include "net/curl_client.hpp"

namespace qn::net {
namespace {

using std::chrono::seconds;

// Used by the API client alone; the other two leave the user agent unset.
constexpr std::string_view k_store_user_agent = "quillon-installer/1.9.1";

// A build failure becomes the vendor-CDN network error, kept for the life of the process.
Result<std::unique_ptr<HttpClient>> build_client(const CurlClientConfig& config) {
  auto client = make_curl_client(config);
  if (!client) return std::unexpected(cdn_network_error(client.error()));
  return std::move(*client);
}

// Process-wide and never destroyed: detached threads may still use a client while the
// process ends.
BuildOnce<HttpClient>& slot_of(ClientKind kind) {
  // The array length must match the number of ClientKind values, which index it directly. The
  // static pointer is initialised once even when threads race to the first call.
  static auto* slots = new BuildOnce<HttpClient>[3];
  return slots[static_cast<int>(kind)];
}

}  // namespace

// Returns a copy. A header present with an empty value gives an empty string, which differs from
// an absent one.
std::optional<std::string> HttpHead::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ascii_ci(key, name)) return value;
  }
  return std::nullopt;
}

// There is no overall limit, since the time a large body needs depends on its size; stall limits
// come from each request's StreamControl.
Result<std::unique_ptr<HttpClient>> build_download_client() {
  return build_client({.connect_timeout = seconds(10),
                       .overall_timeout = std::nullopt,
                       .idle_per_host = 8,
                       .http1_only = true,
                       .user_agent = std::nullopt,
                       .redirects = RedirectRule::general});
}

// Differs from the download client in its redirect rule alone.
Result<std::unique_ptr<HttpClient>> build_store_delivery_client() {
  return build_client({.connect_timeout = seconds(10),
                       .overall_timeout = std::nullopt,
                       .idle_per_host = 8,
                       .http1_only = true,
                       .user_agent = std::nullopt,
                       .redirects = RedirectRule::store_delivery});
}

Result<std::unique_ptr<HttpClient>> build_store_api_client() {
  return build_client({.connect_timeout = seconds(8),
                       .overall_timeout = seconds(15),
                       .idle_per_host = std::nullopt,
                       .http1_only = false,
                       .user_agent = std::string(k_store_user_agent),
                       .redirects = RedirectRule::general});
}

Result<HttpClient*> shared_client(ClientKind kind) {
  switch (kind) {
    case ClientKind::download: return slot_of(kind).get(build_download_client);
    case ClientKind::store_delivery: return slot_of(kind).get(build_store_delivery_client);
    case ClientKind::store_api: return slot_of(kind).get(build_store_api_client);
  }
  // Reached only by a value outside the enumerators, which therefore never indexes the slot array.
  return std::unexpected(cdn_network_error("unknown HTTP client"));
}

}  // namespace qn::net
