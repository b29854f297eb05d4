#include "core/text_util.hpp"

#include "core/utf8.hpp"

#include <cstdint>

namespace qn {

std::string_view trim_ws(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Unit unit = decode_utf8_at(text, begin);
    if (!unit.valid || !is_unicode_white_space(unit.code_point)) break;
    begin += unit.length;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && end - start < 4 && !is_char_boundary(text, start)) --start;
    const Utf8Unit unit = decode_utf8_at(text, start);
    if (!unit.valid || start + unit.length != end || !is_unicode_white_space(unit.code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string debug_quote(std::string_view text) {
  static constexpr char k_hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out += k_hex[c >> 4];
          out += k_hex[c & 0xF];
          out += '}';
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

bool is_hex_text(std::string_view text) {
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace qn
