#include "script_form.hpp"


#include <fmt/format.h>

#include "platform/ascii_case.hpp"
#include "ps_literals.hpp"

namespace winsim::powershell {

std::expected<std::vector<std::string>, std::string> match_script_form(std::string_view script,
                                                                       std::span<const std::string_view> pieces) {
  std::vector<std::string> literals;
  std::size_t pos = 0;
  std::size_t index = 0;
  for (std::string_view piece : pieces) {
    if (index > 0) {
      auto literal = read_ps_literal(script, pos);
      if (!literal) return std::unexpected(fmt::format("literal {} is not one the product writes: {}", index, literal.error()));
      literals.push_back(std::move(literal->value));
      pos = literal->end;
    }
    if (script.substr(pos, piece.size()) != piece) {
      return std::unexpected(fmt::format("its text differs from the product's form at offset {}", pos));
    }
    pos += piece.size();
    ++index;
  }
  if (pos != script.size()) return std::unexpected(fmt::format("it goes on after the product's form at offset {}", pos));
  return literals;
}

std::expected<bool, std::string> ps_like(std::string_view text, std::string_view pattern) {
  if (pattern.find_first_of("[]`") != std::string_view::npos) {
    return std::unexpected(fmt::format("the pattern {} holds a character class or escape", pattern));
  }
  // Greedy matching with one back-up point: the last star seen.
  std::size_t t = 0, p = 0, star = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && qn::platform::ascii_lower(pattern[p]) == qn::platform::ascii_lower(text[t])))) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_t = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}


}  // namespace winsim::powershell
