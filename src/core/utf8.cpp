#include "core/utf8.hpp"

namespace qn {
namespace {

struct LeadRule {
  std::size_t length;
  unsigned char second_low;
  unsigned char second_high;
};

// The length of the sequence a lead byte starts and the range its second byte must fall in
// (Unicode Table 3-7); length 0 for a byte that cannot start a sequence.
LeadRule lead_rule(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

Utf8Unit decode_utf8_at(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};
  const LeadRule rule = lead_rule(lead);
  if (rule.length == 0) return {0, 1, false};
  char32_t c = lead & (0x7F >> rule.length);
  for (std::size_t i = 1; i < rule.length; ++i) {
    if (pos + i >= text.size()) return {0, i, false};
    const unsigned char next = byte(pos + i);
    const unsigned char low = i == 1 ? rule.second_low : 0x80;
    const unsigned char high = i == 1 ? rule.second_high : 0xBF;
    if (next < low || next > high) return {0, i, false};
    c = (c << 6) | (next & 0x3F);
  }
  return {c, rule.length, true};
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Unit unit = decode_utf8_at(text, pos);
    if (!unit.valid) return false;
    pos += unit.length;
  }
  return true;
}

std::string from_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Utf8Unit unit = decode_utf8_at(bytes, pos);
    if (unit.valid) {
      text.append(bytes.substr(pos, unit.length));
    } else {
      text += "\xEF\xBF\xBD";
    }
    pos += unit.length;
  }
  return text;
}

bool is_char_boundary(std::string_view text, std::size_t pos) {
  if (pos == 0 || pos >= text.size()) return pos <= text.size();
  return (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; seen < count && end < text.size(); ++seen) {
    ++end;
    while (end < text.size() && !is_char_boundary(text, end)) ++end;
  }
  return text.substr(0, end);
}

}  // namespace qn
