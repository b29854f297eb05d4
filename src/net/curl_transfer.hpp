#pragma once
// One hop of a request on libcurl: an easy handle in a multi handle of its own, driven by the
// calling thread in short slices. The multi handle keeps at most one idle connection, so a
// pooled pair is one reusable connection, and connections are never shared across threads.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "net/http_client.hpp"

namespace qn::net {

// A multi handle with its one easy handle.
class CurlPair {
 public:
  CurlPair();
  ~CurlPair();
  CurlPair(const CurlPair&) = delete;
  CurlPair& operator=(const CurlPair&) = delete;

  bool valid() const { return multi_ != nullptr && easy_ != nullptr; }
  CURLM* multi() const { return multi_; }
  CURL* easy() const { return easy_; }

 private:
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
};

// Idle pairs by "scheme://host:port"; at most `idle_per_host` are kept for each (none: no
// limit), the rest are closed.
class PairPool {
 public:
  explicit PairPool(std::optional<std::size_t> idle_per_host) : idle_per_host_(idle_per_host) {}
  std::unique_ptr<CurlPair> take(const std::string& key);
  void give_back(const std::string& key, std::unique_ptr<CurlPair> pair);

 private:
  std::optional<std::size_t> idle_per_host_;
  std::mutex mutex_;
  std::map<std::string, std::vector<std::unique_ptr<CurlPair>>> idle_;
};

// Lets another thread end a wait: the flag is read every slice and the wake-up cuts the
// current poll short. It outlives the transfers it watches.
class AbortSignal {
 public:
  void fire();
  bool fired() const { return fired_.load(); }
  void watch(CURLM* multi);  // null: nothing to wake

 private:
  std::atomic<bool> fired_{false};
  std::mutex mutex_;
  CURLM* multi_ = nullptr;
};

struct HopSettings {
  std::string url;
  std::string host;  // lower case, for failure texts
  std::string method;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  std::chrono::milliseconds connect_timeout{10000};
  std::optional<std::chrono::milliseconds> timeout;
  long http_version = CURL_HTTP_VERSION_1_1;
  std::optional<std::string> user_agent;
  std::optional<std::string> proxy;  // none: direct
  std::vector<std::string> connect_to;
  std::optional<std::string> ca_file;
  // The name this hop looks up must not reach the system resolver (curl_name_lookup.hpp).
  bool resolver_refused = false;
  CURLSH* share = nullptr;
};

class Transfer {
 public:
  Transfer(PairPool& pool, std::string key, std::shared_ptr<AbortSignal> abort);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Configures the pair and starts the transfer; the error is a failure text.
  std::optional<std::string> start(const HopSettings& settings);

  // Drives the transfer until the final head has arrived.
  std::expected<void, StreamFailure> wait_head(const StreamControl& control);
  HttpHead& head() { return head_; }

  std::expected<std::size_t, StreamFailure> read(std::span<char> buffer, const StreamControl& control);

 private:
  // The steps of start, in the order libcurl is told them.
  static void set_connection_options(CURL* easy, const HopSettings& settings);
  void set_routing(CURL* easy, const HopSettings& settings);
  void set_request_headers(CURL* easy, const HopSettings& settings);
  static void set_method(CURL* easy, const HopSettings& settings);
  void set_callbacks(CURL* easy);
  // Hands the configured handle to its multi handle; the error is a failure text.
  std::optional<std::string> attach(CURL* easy, const std::string& url);

  static int refuse_resolver(void* resolver_state, void* reserved, void* self);
  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static size_t on_write(char* data, size_t size, size_t count, void* self);
  void pump();
  // One pump whose arriving bytes go straight into `target` (what does not fit waits in the
  // buffer): a body is then copied once on its way to the reader. The count taken.
  std::size_t pump_into(std::span<char> target);
  void poll(std::chrono::milliseconds slice);
  bool stop_requested(const StreamControl& control) const;
  StreamFailure transport_failure() const;
  std::size_t pending() const { return buffer_.size() - buffer_offset_; }

  PairPool& pool_;
  std::string key_;
  std::shared_ptr<AbortSignal> abort_;
  std::unique_ptr<CurlPair> pair_;
  bool attached_ = false;
  std::string host_;
  curl_slist* header_list_ = nullptr;
  curl_slist* connect_to_list_ = nullptr;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  HttpHead head_;
  long line_status_ = 0;
  bool head_done_ = false;
  std::string buffer_;
  std::size_t buffer_offset_ = 0;
  std::span<char> target_;  // the reader's buffer while pump_into runs, else empty
  std::size_t target_filled_ = 0;
  bool paused_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  std::string multi_error_;
};

}  // namespace qn::net
