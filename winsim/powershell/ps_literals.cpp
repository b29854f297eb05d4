#include "ps_literals.hpp"

#include <fmt/format.h>

namespace winsim::powershell {
namespace {

// The length of the quote mark at `pos` (1 for ASCII, 3 for a typographic one) when it is
// one of the kind asked for, else 0.
std::size_t double_quote_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (text[pos] == '"') return 1;
  if (text.substr(pos, 3) == "\u201C" || text.substr(pos, 3) == "\u201D" || text.substr(pos, 3) == "\u201E") return 3;
  return 0;
}

std::size_t single_quote_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (text[pos] == '\'') return 1;
  for (std::string_view mark : {"\u2018", "\u2019", "\u201A", "\u201B"}) {
    if (text.substr(pos, 3) == mark) return 3;
  }
  return 0;
}

bool is_backticked_ascii(char c) {
  return c == '"' || c == '$' || c == '`' || c == '*' || c == '?' || c == '[' || c == ']';
}

std::string where(std::size_t pos) { return fmt::format("at offset {}", pos); }

}  // namespace

std::expected<PsLiteral, std::string> read_double_quoted(std::string_view script, std::size_t pos) {
  if (pos >= script.size() || script[pos] != '"') {
    return std::unexpected("expected a double-quoted literal " + where(pos));
  }
  PsLiteral literal;
  std::size_t i = pos + 1;
  while (i < script.size()) {
    const char c = script[i];
    if (c == '`') {
      if (const std::size_t mark = double_quote_at(script, i + 1); mark == 3) {
        literal.value.append(script.substr(i + 1, 3));
        i += 4;
        continue;
      }
      if (i + 1 < script.size() && is_backticked_ascii(script[i + 1])) {
        literal.value += script[i + 1];
        i += 2;
        continue;
      }
      return std::unexpected("a backtick before a character that needs no escape " + where(i));
    }
    if (const std::size_t mark = double_quote_at(script, i); mark != 0) {
      // PowerShell reads two quote marks in a row as one quote inside the string; the product
      // never writes that, so the text would not mean what the product meant.
      if (double_quote_at(script, i + mark) != 0) return std::unexpected("a doubled double quote " + where(i));
      literal.end = i + mark;
      return literal;
    }
    if (c == '$') return std::unexpected("an unescaped $ (PowerShell would expand it) " + where(i));
    if (c == '*' || c == '?' || c == '[' || c == ']') {
      return std::unexpected(fmt::format("an unescaped wildcard character {} {}", c, where(i)));
    }
    literal.value += c;
    ++i;
  }
  return std::unexpected("an unterminated double-quoted literal starting " + where(pos));
}

std::expected<PsLiteral, std::string> read_single_quoted(std::string_view script, std::size_t pos) {
  if (pos >= script.size() || script[pos] != '\'') {
    return std::unexpected("expected a single-quoted literal " + where(pos));
  }
  PsLiteral literal;
  std::size_t i = pos + 1;
  while (i < script.size()) {
    const std::size_t mark = single_quote_at(script, i);
    if (mark == 0) {
      literal.value += script[i];
      ++i;
      continue;
    }
    const std::size_t next = single_quote_at(script, i + mark);
    if (next == 0) {
      literal.end = i + mark;
      return literal;
    }
    if (script.substr(i, mark) != script.substr(i + mark, next)) {
      return std::unexpected("two different single quote marks in a row " + where(i));
    }
    literal.value.append(script.substr(i, mark));
    i += 2 * mark;
  }
  return std::unexpected("an unterminated single-quoted literal starting " + where(pos));
}

std::expected<PsLiteral, std::string> read_ps_literal(std::string_view script, std::size_t pos) {
  if (pos < script.size() && script[pos] == '\'') return read_single_quoted(script, pos);
  return read_double_quoted(script, pos);
}

}  // namespace winsim::powershell
