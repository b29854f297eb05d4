#pragma once
// Absolute URLs through libcurl's URL parser, so that the address we check is the address
// libcurl requests.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qn::net {

class Url {
 public:
  // The error is the parser's own text.
  static std::expected<Url, std::string> parse(std::string_view text);

  Url(const Url& other);
  Url& operator=(const Url& other);
  Url(Url&&) noexcept;
  Url& operator=(Url&&) noexcept;
  ~Url();

  // A reference (absolute or relative, as a Location header holds it) resolved against this.
  std::expected<Url, std::string> join(std::string_view reference) const;

  std::string scheme() const;  // lower case
  std::optional<std::string> host() const;  // as written; an IPv6 host keeps its brackets
  std::optional<std::string> port() const;  // only when written in the address
  std::optional<std::string> user() const;
  std::optional<std::string> password() const;
  std::string path() const;
  std::optional<std::string> query() const;

  // The serialised address, without a default port.
  std::string text() const;
  // Scheme, host and path: never credentials, query or fragment. For logs and failure texts.
  std::string display() const;

  // Each setter answers the parser's error text when it refuses the value.
  std::optional<std::string> set_scheme(std::string_view scheme);
  std::optional<std::string> set_host(std::string_view host);
  void clear_port();

 private:
  struct Handle;
  explicit Url(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// The host of an address for failure texts: lower case, or "(invalid address)".
std::string host_for_display(std::string_view url);

}  // namespace qn::net
