#include "core/text_util.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(TrimWs, TrimsUnicodeWhiteSpaceOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"  abc \t\r\n", "abc"},
      {"\u3000zh-CN\u00A0", "zh-CN"},
      {"\u2028\u205F a b \u202F", "a b"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},  // zero-width space is not white space
      {"\xff x \xfe", "\xff x \xfe"},      // invalid bytes are kept
      {"\u3000\u3000", ""},
      {"中文", "中文"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(trim_ws(input), expected) << input;
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower("ZH-Tw Ä"), "zh-tw Ä");
  EXPECT_EQ(ascii_upper("amd64"), "AMD64");
  EXPECT_TRUE(equals_ascii_ci("En", "eN"));
  EXPECT_FALSE(equals_ascii_ci("en", "en "));
}

TEST(DebugQuote, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(debug_quote("install"), "\"install\"");
  EXPECT_EQ(debug_quote("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u{1}\"");
  EXPECT_EQ(debug_quote(""), "\"\"");
}

}  // namespace
}  // namespace qn
