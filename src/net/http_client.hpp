#pragma once
// The three shared HTTP clients of the package sources. Transport failures travel as text
// until the caller turns them into a CmdError; such a text names at most a host, never an
// address with its query.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cmd_error.hpp"

namespace qn::net {

enum class ClientKind { download, store_delivery, store_api };

struct HttpRequest {
  std::string method = "GET";  // GET, HEAD or POST
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  // The overall limit of this request, over the client's own.
  std::optional<std::chrono::milliseconds> timeout;
};

struct HttpHead {
  long status = 0;
  std::string final_url;  // after the redirects that were followed
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order

  // The first value of the header (the name compared ignoring ASCII case).
  std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
  HttpHead head;
  std::string body;
};

// Why a streamed request or one of its reads ended without data.
enum class StreamFailureKind {
  transport,  // connection, TLS, time limit, refused redirect, broken body
  stopped,    // the stop check answered true, or abort() was called
  stalled,    // nothing arrived within the stall limit
};

struct StreamFailure {
  StreamFailureKind kind = StreamFailureKind::transport;
  std::string text;
};

// How a streamed request waits. Every wait is cut into slices; between two slices the stop
// check is polled and the stall limits are checked.
struct StreamControl {
  std::function<bool()> should_stop;  // none: never stops
  std::chrono::milliseconds slice{200};
  // Response headers must arrive within this time (counted per redirect hop).
  std::optional<std::chrono::milliseconds> head_stall_limit;
  // Once the body flows, a gap longer than this fails a read.
  std::optional<std::chrono::milliseconds> body_stall_limit;
};

// A response whose head has arrived and whose body is read block by block. It belongs to one
// thread at a time: open() on one, then read() on a reader thread is fine.
class HttpStream {
 public:
  virtual ~HttpStream() = default;  // an unfinished transfer ends here and its connection closes

  virtual const HttpHead& head() const = 0;

  // Waits for the next bytes and copies up to buffer.size() of them: at least one, or 0 at the
  // end of the body. Bytes are handed out in at most 256 KiB per call.
  virtual std::expected<std::size_t, StreamFailure> read(std::span<char> buffer) = 0;

  // Callable from any thread, at any time: the running or next read() ends with `stopped`
  // within one slice. A consumer that gives up calls it so that its reader thread ends.
  virtual void abort() = 0;

  // The same as abort(), as a callable that stays safe to call after the stream is gone: the
  // consumer keeps it while a reader thread owns the stream.
  virtual std::function<void()> abort_handle() = 0;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // A whole request; the body is read up to `body_cap` bytes (more is a failure).
  virtual std::expected<HttpResponse, std::string> fetch(const HttpRequest& request, std::uint64_t body_cap) = 0;

  // Sends the request, follows the client's redirects and returns once the final head is in.
  virtual std::expected<std::unique_ptr<HttpStream>, StreamFailure> open(const HttpRequest& request,
                                                                         const StreamControl& control) = 0;
};

// Documents read whole into memory are capped at 32 MiB.
inline constexpr std::uint64_t k_document_cap = 32ull * 1024 * 1024;

// The shared client of that kind, built on first use; a failed build is kept and every use
// receives the same NETWORK_ERROR.
Result<HttpClient*> shared_client(ClientKind kind);

// The one-time initialisers behind shared_client.
Result<std::unique_ptr<HttpClient>> build_download_client();
Result<std::unique_ptr<HttpClient>> build_store_delivery_client();
Result<std::unique_ptr<HttpClient>> build_store_api_client();

}  // namespace qn::net
