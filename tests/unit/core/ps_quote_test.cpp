#include "core/ps_quote.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

struct QuoteCase {
  std::string_view text;
  std::string_view expected;
};

TEST(QuotePsString, BackticksEveryCharacterThatWouldEndOrChangeTheString) {
  const QuoteCase cases[] = {
      {"a\"b$c", "\"a`\"b`$c\""},
      {"", "\"\""},
      {"C:\\Q\\[1]", "\"C:\\Q\\`[1`]\""},
      {"`*?", "\"```*`?\""},
      {"$(rm x)", "\"`$(rm x)\""},
      {"a\u201Cb\u201Dc\u201Ed", "\"a`\u201Cb`\u201Dc`\u201Ed\""},
      // Single quotes, other typographic marks, line breaks and other text stay as they are.
      {"it's \u2018x\u2019 \u00E9\u4E2D\nnext\ttab", "\"it's \u2018x\u2019 \u00E9\u4E2D\nnext\ttab\""},
      // Bytes that are not UTF-8 are copied, never swallowed.
      {"\xE2\x80", "\"\xE2\x80\""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(quote_ps_string(text), expected) << text;
}

TEST(QuotePsSingle, DoublesEverySingleQuoteMark) {
  const QuoteCase cases[] = {
      {"", "''"},
      {"it's", "'it''s'"},
      {"''", "''''''"},
      {"\u2018a\u2019b\u201Ac\u201Bd", "'\u2018\u2018a\u2019\u2019b\u201A\u201Ac\u201B\u201Bd'"},
      // Nothing is special to a single-quoted string but its quotes.
      {"\"$x`[1]*?\u201C", "'\"$x`[1]*?\u201C'"},
      {"line\nbreak", "'line\nbreak'"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(quote_ps_single(text), expected) << text;
}

}  // namespace
}  // namespace qn
