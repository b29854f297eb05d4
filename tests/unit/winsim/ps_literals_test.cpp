#include "powershell/ps_literals.hpp"

#include <gtest/gtest.h>

#include "core/ps_quote.hpp"

namespace winsim::powershell {
namespace {

struct DecodeCase {
  std::string_view script;
  std::string_view value;
  std::size_t end;
};

TEST(ReadPsLiteral, DecodesBothFormsAndStopsAtTheClosingQuote) {
  const DecodeCase cases[] = {
      {R"("a`"b`$c").Path)", "a\"b$c", 9},
      {R"("")", "", 2},
      {R"("```*`?`[1`]")", "`*?[1]", 13},
      {"\"a`\u201Cb\u201D tail", "a\u201Cb", 10},  // a typographic quote ends the string too
      {"\"it's\nnew\"", "it's\nnew", 10},
      {"'it''s'x", "it's", 7},
      {"''", "", 2},
      {"'\u2019\u2019a\u201B\u201B' rest", "\u2019a\u201B", 15},
      {"'a\u2018b", "a", 5},  // a single typographic quote ends a single-quoted string
      {"'\"$x`[1]'", "\"$x`[1]", 9},
  };
  for (const auto& [script, value, end] : cases) {
    auto literal = read_ps_literal(script, 0);
    ASSERT_TRUE(literal) << script << ": " << literal.error();
    EXPECT_EQ(literal->value, value) << script;
    EXPECT_EQ(literal->end, end) << script;
  }
}

// Whatever the product could not have written is refused, so a quoting fault shows.
TEST(ReadPsLiteral, RefusesWhatTheProductsQuotingNeverWrites) {
  for (std::string_view script : {
           R"("a$b")", R"("[1]")", R"("*")", R"("a?")", R"("`n")", R"("a`)", R"("open)", "'open",
           "'a'\u2019b'", "x", "", R"("a""b")",
       }) {
    auto literal = read_ps_literal(script, 0);
    EXPECT_FALSE(literal) << script << " read as " << (literal ? literal->value : "");
  }
}

TEST(ReadPsLiteral, ReadsBackWhatTheProductQuotes) {
  const std::string texts[] = {
      "", "plain", "a\"b$c`d[1]*?", "\u201C\u201D\u201E\u2018\u2019\u201A\u201B", "it's ''", "``$$",
      "line\nbreak\r\n", "C:\\Program Files\\WindowsApps\\[x]", "\u4E2D\u6587 $(calc) ; & |",
  };
  for (const auto& text : texts) {
    for (const auto& quoted : {qn::quote_ps_string(text), qn::quote_ps_single(text)}) {
      const std::string script = "Cmd -LiteralPath " + quoted + " -Force";
      auto literal = read_ps_literal(script, 17);
      ASSERT_TRUE(literal) << quoted << ": " << literal.error();
      EXPECT_EQ(literal->value, text) << quoted;
      EXPECT_EQ(script.substr(literal->end), " -Force") << quoted;
    }
  }
}

}  // namespace
}  // namespace winsim::powershell
