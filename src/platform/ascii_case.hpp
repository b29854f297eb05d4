#pragma once
// The one ASCII case rule, for names compared without regard to case: file extensions, header
// and registry names, hosts, architecture and package names. Only A-Z and a-z change.
// The C library's tolower is not used: it follows the process locale, which the window start
// takes from the desktop. Paths, which Windows compares by the Unicode upper-case mapping, have
// their own rule beside the file functions.
//
// Inline, so that the simulated machine and the loopback world, which link only this layer's
// simulation part, use the same rule as the product.
#include <algorithm>
#include <string>
#include <string_view>

namespace qn::platform {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

inline std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

constexpr bool equals_ascii_ci(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Byte order after lowering, for names kept sorted the way they are compared.
constexpr bool less_ascii_ci(std::string_view a, std::string_view b) {
  return std::ranges::lexicographical_compare(a, b, [](char x, char y) { return ascii_lower(x) < ascii_lower(y); });
}

}  // namespace qn::platform
