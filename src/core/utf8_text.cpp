#include "core/utf8_text.hpp"

namespace qn {
namespace {

constexpr std::string_view k_replacement = "\xEF\xBF\xBD";

struct LeadRule {
  std::size_t length = 0;  // 0: not a lead byte
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
};

// The ranges exclude overlong forms, surrogates and values above U+10FFFF at the second
// byte already, so that a bad sequence is cut where a strict decoder would notice it.
LeadRule lead_rule(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text += static_cast<char>(lead);
      ++i;
      continue;
    }
    const LeadRule rule = lead_rule(lead);
    std::size_t good = 1;  // bytes of the sequence that are well formed so far
    if (rule.length != 0 && i + 1 < bytes.size()) {
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      if (second >= rule.second_low && second <= rule.second_high) {
        good = 2;
        while (good < rule.length && i + good < bytes.size() &&
               is_continuation(static_cast<unsigned char>(bytes[i + good]))) {
          ++good;
        }
      }
    }
    if (rule.length != 0 && good == rule.length) {
      text.append(bytes.substr(i, good));
    } else {
      text.append(k_replacement);
    }
    i += good;
  }
  return text;
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; seen < count && end < text.size(); ++seen) {
    ++end;
    while (end < text.size() && is_continuation(static_cast<unsigned char>(text[end]))) ++end;
  }
  return text.substr(0, end);
}

}  // namespace qn
