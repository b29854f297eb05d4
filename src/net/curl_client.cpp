#include "net/curl_client.hpp"

#include <array>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "core/text_util.hpp"
#include "core/try.hpp"
#include "net/curl_library.hpp"
#include "net/curl_name_lookup.hpp"
#include "net/curl_transfer.hpp"
#include "net/delivery_trust.hpp"
#include "net/proxy_choice.hpp"
#include "net/redirect_rules.hpp"
#include "net/url.hpp"
#include "platform/network.hpp"

namespace qn::net {
namespace {

using Clock = std::chrono::steady_clock;

// DNS answers and TLS sessions are shared by every connection of a client; connections are not.
class SharedCaches {
 public:
  SharedCaches() : share_(curl().share_init()) {
    if (share_ == nullptr) return;
    curl().share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedCaches::lock);
    curl().share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedCaches::unlock);
    curl().share_setopt(share_, CURLSHOPT_USERDATA, this);
    if (curl().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK ||
        curl().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
      curl().share_cleanup(share_);
      share_ = nullptr;
    }
  }
  ~SharedCaches() {
    if (share_ != nullptr) curl().share_cleanup(share_);
  }
  SharedCaches(const SharedCaches&) = delete;
  SharedCaches& operator=(const SharedCaches&) = delete;

  CURLSH* get() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<SharedCaches*>(self)->mutexes_[static_cast<size_t>(data) % CURL_LOCK_DATA_LAST].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<SharedCaches*>(self)->mutexes_[static_cast<size_t>(data) % CURL_LOCK_DATA_LAST].unlock();
  }

  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

std::string port_of(const Url& url) { return url.port().value_or(url.scheme() == "http" ? "80" : "443"); }

std::string pool_key(const Url& url) {
  return fmt::format("{}://{}:{}", url.scheme(), ascii_lower(url.host().value_or("")), port_of(url));
}

StreamFailure transport(std::string text) { return {StreamFailureKind::transport, std::move(text)}; }

// What one hop of a request sends; a redirect may turn it into a plain GET.
struct HopRequest {
  std::string method;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
};

// A redirect that does not keep the method drops the body and the headers that describe it.
HopRequest as_get(HopRequest hop) {
  hop.method = "GET";
  hop.body.reset();
  std::erase_if(hop.headers, [](const auto& header) {
    return equals_ascii_ci(header.first, "content-type") || equals_ascii_ci(header.first, "content-length");
  });
  return hop;
}

// The part of the request's overall limit that the next hop may still spend.
std::expected<std::chrono::milliseconds, StreamFailure> time_left(Clock::time_point started,
                                                                  std::chrono::milliseconds limit,
                                                                  const std::string& host) {
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  if (spent >= limit) {
    return std::unexpected(transport(fmt::format("request to {} failed: the operation timed out", host)));
  }
  return limit - spent;
}

class CurlStream final : public HttpStream {
 public:
  CurlStream(std::unique_ptr<Transfer> transfer, std::shared_ptr<AbortSignal> abort, StreamControl control)
      : transfer_(std::move(transfer)), abort_(std::move(abort)), control_(std::move(control)) {}

  const HttpHead& head() const override { return transfer_->head(); }
  std::expected<std::size_t, StreamFailure> read(std::span<char> buffer) override {
    return transfer_->read(buffer, control_);
  }
  void abort() override { abort_->fire(); }
  std::function<void()> abort_handle() override {
    return [signal = abort_] { signal->fire(); };
  }

 private:
  std::unique_ptr<Transfer> transfer_;
  std::shared_ptr<AbortSignal> abort_;
  StreamControl control_;
};

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(const CurlClientConfig& config) : config_(config), pool_(config.idle_per_host) {}

  bool ready() const { return caches_.get() != nullptr; }

  std::expected<HttpResponse, std::string> fetch(const HttpRequest& request, std::uint64_t body_cap) override {
    auto stream = open(request, StreamControl{});
    if (!stream) return std::unexpected(stream.error().text);
    HttpResponse response;
    response.head = (*stream)->head();
    std::array<char, 64 * 1024> block;
    while (true) {
      auto count = (*stream)->read(block);
      if (!count) return std::unexpected(count.error().text);
      if (*count == 0) break;
      if (response.body.size() + *count > body_cap) {
        return std::unexpected(fmt::format("the response of {} is larger than {} bytes",
                                           host_for_display(response.head.final_url), body_cap));
      }
      response.body.append(block.data(), *count);
    }
    return response;
  }

  std::expected<std::unique_ptr<HttpStream>, StreamFailure> open(const HttpRequest& request,
                                                                 const StreamControl& control) override {
    auto abort = std::make_shared<AbortSignal>();
    const auto started = Clock::now();
    const auto limit = request.timeout ? request.timeout : config_.overall_timeout;
    HopRequest next_hop{request.method, request.headers, request.body};
    std::vector<std::string> requested = {request.url};

    auto url = Url::parse(request.url);
    if (!url) return std::unexpected(transport(fmt::format("invalid request address: {}", url.error())));
    std::unique_ptr<Transfer> transfer;
    while (true) {
      HopSettings hop = hop_settings(*url, next_hop.method, next_hop.headers, next_hop.body);
      if (limit) hop.timeout = QN_TRY(time_left(started, *limit, hop.host));
      transfer.reset();  // the previous hop's pair goes back before the next one is taken
      transfer = std::make_unique<Transfer>(pool_, pool_key(*url), abort);
      if (auto error = transfer->start(hop)) return std::unexpected(transport(*error));
      QN_TRY(transfer->wait_head(control));

      const HttpHead& head = transfer->head();
      const auto location = head.header("location");
      if (!is_redirect_status(head.status) || !location) break;
      if (config_.max_redirects == std::size_t{0}) break;
      if (config_.max_redirects && requested.size() > *config_.max_redirects) {
        return std::unexpected(transport(fmt::format("request to {} failed: too many redirects", hop.host)));
      }
      auto next = url->join(*location);
      if (!next) break;  // an unusable Location: the redirect answer is the answer
      const std::string target = next->text();
      QN_TRY(check_redirect(target, requested, hop.host));
      if (!redirect_keeps_method(head.status, next_hop.method)) next_hop = as_get(std::move(next_hop));
      requested.push_back(target);
      url = std::move(next);
    }
    transfer->head().final_url = requested.back();
    return std::make_unique<CurlStream>(std::move(transfer), std::move(abort), control);
  }

 private:
  // The refused target is never echoed: it may carry anything.
  std::expected<void, StreamFailure> check_redirect(const std::string& target, const std::vector<std::string>& requested,
                                                    const std::string& host) const {
    const auto refusal = config_.redirects == RedirectRule::store_delivery
                             ? check_store_redirect({.next = target, .previous = requested})
                             : check_download_redirect({.next = target, .previous = requested});
    if (refusal) return std::unexpected(transport(fmt::format("redirect from {} refused: {}", host, *refusal)));
    return {};
  }

  HopSettings hop_settings(const Url& url, const std::string& method,
                           const std::vector<std::pair<std::string, std::string>>& headers,
                           const std::optional<std::string>& body) const {
    const auto routing = platform::read_network_routing();
    HopSettings hop;
    hop.url = url.text();
    hop.host = ascii_lower(url.host().value_or(""));
    hop.method = method;
    hop.headers = headers;
    hop.body = body;
    hop.connect_timeout = config_.connect_timeout;
    hop.http_version = config_.http1_only ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_2TLS;
    hop.user_agent = config_.user_agent;
    hop.proxy = choose_proxy(read_proxy_sources(), url.scheme(), hop.host);
    hop.connect_to = routing.connect_to;
    hop.ca_file = routing.ca_file;
    const std::string port = port_of(url);
    hop.resolver_refused =
        routing.routes_only && !is_address_literal(name_looked_up({hop.host, port, hop.proxy, hop.connect_to}));
    hop.share = caches_.get();
    return hop;
  }

  CurlClientConfig config_;
  SharedCaches caches_;
  PairPool pool_;
};

}  // namespace

std::expected<std::unique_ptr<HttpClient>, std::string> make_curl_client(const CurlClientConfig& config) {
  if (auto library = shared_curl_library(); !library) return std::unexpected(library.error());

  // The settings are tried once on a scratch handle, so that a libcurl without TLS or
  // HTTP/2 fails the build rather than every request.
  CURL* probe = curl().easy_init();
  if (probe == nullptr) return std::unexpected(std::string("unable to create an HTTP handle"));
  CURLcode code = curl().easy_setopt(probe, CURLOPT_HTTP_VERSION,
                                   config.http1_only ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_2TLS);
  if (code == CURLE_OK) code = curl().easy_setopt(probe, CURLOPT_PROTOCOLS_STR, "http,https");
  curl().easy_cleanup(probe);
  if (code != CURLE_OK) return std::unexpected(std::string(curl().easy_strerror(code)));
  if (!(curl().version_info(CURLVERSION_NOW)->features & CURL_VERSION_SSL)) {
    return std::unexpected(std::string("the HTTP library has no TLS support"));
  }

  auto client = std::make_unique<CurlHttpClient>(config);
  if (!client->ready()) return std::unexpected(std::string("unable to create the shared DNS and TLS caches"));
  return client;
}

}  // namespace qn::net
