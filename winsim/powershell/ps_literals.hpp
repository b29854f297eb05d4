#pragma once
// Reading back the string literals the product writes into its scripts. The rules are the
// product's quoting rules reversed, and strict: a literal the product could not have written
// (a bare $, a backtick before an ordinary character, a half-doubled quote) is an error, so a
// quoting fault fails the test that sent it instead of slipping through.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace winsim::powershell {

struct PsLiteral {
  std::string value;
  std::size_t end = 0;  // the position just after the closing quote
};

// A double-quoted literal starting at `pos`: backtick escapes before ", $, `, *, ?, [, ] and
// the typographic double quotes U+201C..U+201E; an unescaped quote mark ends the string
// (two in a row, which PowerShell reads as a quote inside it, are refused).
std::expected<PsLiteral, std::string> read_double_quoted(std::string_view script, std::size_t pos);

// A single-quoted literal starting at `pos`: ' and the typographic single quotes
// U+2018..U+201B doubled; a single one ends the string.
std::expected<PsLiteral, std::string> read_single_quoted(std::string_view script, std::size_t pos);

// Either form, told by the opening quote.
std::expected<PsLiteral, std::string> read_ps_literal(std::string_view script, std::size_t pos);

}  // namespace winsim::powershell
