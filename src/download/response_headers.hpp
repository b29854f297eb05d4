#pragma once
// The response headers a transfer trusts, read strictly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.hpp"

namespace qn::download {

// Printable ASCII (blank included) and tab: what may stand in a header value we send or trust.
bool is_visible_ascii(std::string_view text);

// The total of a "bytes START-END/TOTAL" Content-Range that answers `offset` (START equal to
// it, END at least START and below TOTAL, any Content-Length equal to END - START + 1); none
// for every other form, an asterisk total included.
std::optional<std::uint64_t> parse_content_range(const net::HttpHead& head, std::uint64_t offset);

// The Content-Length as an unsigned 64-bit number (a leading "+" accepted), or none.
std::optional<std::uint64_t> parse_content_length(const net::HttpHead& head);

// The ETag value trimmed, when present and visible ASCII; else none.
std::optional<std::string> response_etag(const net::HttpHead& head);

}  // namespace qn::download
