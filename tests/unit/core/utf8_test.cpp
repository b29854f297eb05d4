#include "core/utf8.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

constexpr std::string_view k_bad = "\uFFFD";

TEST(Utf8Lossy, ReplacesEachMaximalBadSequenceOnce) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"plain ascii", "plain ascii"},
      {"\u00E9\u4E2D\U0001F600", "\u00E9\u4E2D\U0001F600"},
      {"a\xC3", "a" + std::string(k_bad)},
      {"\xE2\x82" "b", std::string(k_bad) + "b"},                       // truncated three-byte form
      {"\xF0\x9F\x98" "c", std::string(k_bad) + "c"},                   // truncated four-byte form
      {"\xC0\x80", std::string(k_bad) + std::string(k_bad)},            // overlong
      {"\xED\xA0\x80", std::string(k_bad) + std::string(k_bad) + std::string(k_bad)},  // surrogate
      {"\xF4\x90\x80\x80", std::string(k_bad) + std::string(k_bad) + std::string(k_bad) + std::string(k_bad)},
      {"\x80x\xFF", std::string(k_bad) + "x" + std::string(k_bad)},
      {std::string_view("nul\0kept", 8), std::string("nul\0kept", 8)},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(from_utf8_lossy(bytes), expected);
}

TEST(Utf8Prefix, CountsScalarValuesNotBytes) {
  EXPECT_EQ(utf8_prefix("\u4E2D\u6587abc", 3), "\u4E2D\u6587a");
  EXPECT_EQ(utf8_prefix("\U0001F600\U0001F600", 1), "\U0001F600");
  EXPECT_EQ(utf8_prefix("short", 200), "short");
  EXPECT_EQ(utf8_prefix("abc", 0), "");
}

}  // namespace
}  // namespace qn
