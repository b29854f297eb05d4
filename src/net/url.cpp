#include "net/url.hpp"

#include <curl/curl.h>

#include "core/text_util.hpp"
#include "net/curl_library.hpp"

namespace qn::net {

struct Url::Handle {
  CURLU* url = nullptr;
  explicit Handle(CURLU* u) : url(u) {}
  ~Handle() { curl().url_cleanup(url); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

namespace {

// Any scheme is parsed, so that a refusal can say why instead of failing on an unknown name.
constexpr unsigned k_parse_flags = CURLU_NON_SUPPORT_SCHEME;

std::optional<std::string> get_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl().url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string text(value);
  curl().free(value);
  return text;
}

std::optional<std::string> set_part(CURLU* url, CURLUPart part, const char* value, unsigned flags = 0) {
  const CURLUcode code = curl().url_set(url, part, value, flags);
  if (code == CURLUE_OK) return std::nullopt;
  return std::string(curl().url_strerror(code));
}

}  // namespace

Url::Url(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Url::~Url() = default;
Url::Url(Url&&) noexcept = default;
Url& Url::operator=(Url&&) noexcept = default;

Url::Url(const Url& other) : handle_(std::make_unique<Handle>(curl().url_dup(other.handle_->url))) {}

Url& Url::operator=(const Url& other) {
  if (this != &other) handle_ = std::make_unique<Handle>(curl().url_dup(other.handle_->url));
  return *this;
}

std::expected<Url, std::string> Url::parse(std::string_view text) {
  if (auto library = shared_curl_library(); !library) return std::unexpected(library.error());
  CURLU* raw = curl().url();
  if (raw == nullptr) return std::unexpected(std::string("out of memory"));
  auto handle = std::make_unique<Handle>(raw);
  const std::string owned(text);
  if (auto error = set_part(raw, CURLUPART_URL, owned.c_str(), k_parse_flags)) return std::unexpected(*error);
  return Url(std::move(handle));
}

std::expected<Url, std::string> Url::join(std::string_view reference) const {
  Url joined(*this);
  const std::string owned(reference);
  if (auto error = set_part(joined.handle_->url, CURLUPART_URL, owned.c_str(), k_parse_flags)) {
    return std::unexpected(*error);
  }
  return joined;
}

std::string Url::scheme() const { return ascii_lower(get_part(handle_->url, CURLUPART_SCHEME).value_or("")); }
std::optional<std::string> Url::host() const { return get_part(handle_->url, CURLUPART_HOST); }
std::optional<std::string> Url::port() const { return get_part(handle_->url, CURLUPART_PORT); }
std::optional<std::string> Url::user() const { return get_part(handle_->url, CURLUPART_USER); }
std::optional<std::string> Url::password() const { return get_part(handle_->url, CURLUPART_PASSWORD); }
std::string Url::path() const { return get_part(handle_->url, CURLUPART_PATH).value_or("/"); }
std::optional<std::string> Url::query() const { return get_part(handle_->url, CURLUPART_QUERY); }

std::string Url::text() const { return get_part(handle_->url, CURLUPART_URL, CURLU_NO_DEFAULT_PORT).value_or(""); }

std::string Url::display() const {
  std::string text = scheme() + "://" + ascii_lower(host().value_or(""));
  if (auto p = port()) text += ":" + *p;
  return text + path();
}

std::optional<std::string> Url::set_scheme(std::string_view scheme) {
  const std::string owned(scheme);
  return set_part(handle_->url, CURLUPART_SCHEME, owned.c_str(), k_parse_flags);
}

std::optional<std::string> Url::set_host(std::string_view host) {
  const std::string owned(host);
  return set_part(handle_->url, CURLUPART_HOST, owned.c_str());
}

void Url::clear_port() { curl().url_set(handle_->url, CURLUPART_PORT, nullptr, 0); }

std::string host_for_display(std::string_view url) {
  auto parsed = Url::parse(url);
  if (!parsed) return "(invalid address)";
  return ascii_lower(parsed->host().value_or("(no host)"));
}

}  // namespace qn::net
