#pragma once
// Trimming of ASCII white space only, for the exact answers of our own scripts.
#include <string_view>

namespace qn::diagnostics {

constexpr std::string_view trim_ascii_ws(std::string_view text) {
  constexpr std::string_view k_blanks = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(k_blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(k_blanks) - first + 1);
}

}  // namespace qn::diagnostics
