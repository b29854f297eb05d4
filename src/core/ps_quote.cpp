#include "core/ps_quote.hpp"

#include <optional>

namespace qn {
namespace {

// The typographic quotes U+2018 .. U+201E share their first two UTF-8 bytes; this is the
// third one when such a quote starts at `pos`.
std::optional<unsigned char> typographic_quote_at(std::string_view text, std::size_t pos) {
  if (pos + 3 > text.size() || text[pos] != '\xE2' || text[pos + 1] != '\x80') return std::nullopt;
  return static_cast<unsigned char>(text[pos + 2]);
}

// U+201C, U+201D, U+201E.
bool is_double_typographic(std::string_view text, std::size_t pos) {
  const auto last = typographic_quote_at(text, pos);
  return last && *last >= 0x9C && *last <= 0x9E;
}

// U+2018, U+2019, U+201A, U+201B.
bool is_single_typographic(std::string_view text, std::size_t pos) {
  const auto last = typographic_quote_at(text, pos);
  return last && *last >= 0x98 && *last <= 0x9B;
}

bool needs_backtick(char c) {
  switch (c) {
    case '"':
    case '$':
    case '`':
    case '*':
    case '?':
    case '[':
    case ']':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string quote_ps_string(std::string_view text) {
  std::string quoted = "\"";
  quoted.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_double_typographic(text, i)) {
      quoted += '`';
      quoted.append(text.substr(i, 3));
      i += 2;
      continue;
    }
    if (needs_backtick(text[i])) quoted += '`';
    quoted += text[i];
  }
  quoted += '"';
  return quoted;
}

std::string quote_ps_single(std::string_view text) {
  std::string quoted = "'";
  quoted.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_single_typographic(text, i)) {
      const std::string_view mark = text.substr(i, 3);
      quoted.append(mark);
      quoted.append(mark);
      i += 2;
      continue;
    }
    if (text[i] == '\'') quoted += '\'';
    quoted += text[i];
  }
  quoted += '\'';
  return quoted;
}

}  // namespace qn
