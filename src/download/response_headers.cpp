#include "download/response_headers.hpp"

#include <charconv>

#include "core/text_util.hpp"

namespace qn::download {
namespace {

// Digits with at most one leading "+", fitting in 64 bits.
std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool is_visible_ascii(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!(byte == '\t' || (byte >= 0x20 && byte <= 0x7E))) return false;
  }
  return true;
}

std::optional<std::uint64_t> parse_content_range(const net::HttpHead& head, std::uint64_t offset) {
  const auto header = head.header("content-range");
  if (!header || !is_visible_ascii(*header)) return std::nullopt;
  std::string_view text = trim_ws(*header);
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  const auto dash = text.find('-');
  const auto slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  const auto start = parse_u64(text.substr(0, dash));
  const auto end = parse_u64(text.substr(dash + 1, slash - dash - 1));
  const auto total = parse_u64(text.substr(slash + 1));
  if (!start || !end || !total) return std::nullopt;
  if (*start != offset || *end < *start || *end >= *total) return std::nullopt;
  if (head.header("content-length")) {
    const auto length = parse_content_length(head);
    if (!length || *length != *end - *start + 1) return std::nullopt;
  }
  return *total;
}

std::optional<std::uint64_t> parse_content_length(const net::HttpHead& head) {
  const auto header = head.header("content-length");
  if (!header || !is_visible_ascii(*header)) return std::nullopt;
  return parse_u64(*header);
}

std::optional<std::string> response_etag(const net::HttpHead& head) {
  const auto header = head.header("etag");
  if (!header || !is_visible_ascii(*header)) return std::nullopt;
  return std::string(trim_ws(*header));
}

}  // namespace qn::download
