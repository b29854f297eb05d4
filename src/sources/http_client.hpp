#pragma once
// The three shared HTTP clients of the package sources. Transport failures travel as text
// until the caller turns them into a CmdError.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cmd_error.hpp"

namespace qn::sources {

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

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A whole request; the body is read up to `body_cap` bytes (more is a failure).
  virtual std::expected<HttpResponse, std::string> fetch(const HttpRequest& request, std::uint64_t body_cap) = 0;
};

// The shared client of that kind, built on first use; a failed build is kept and every use
// receives the same NETWORK_ERROR.
Result<HttpClient*> shared_client(ClientKind kind);

}  // namespace qn::sources
