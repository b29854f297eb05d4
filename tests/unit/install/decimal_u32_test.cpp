#include "install/decimal_u32.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(ParseU32Decimal, AcceptsDigitsWithOnePlusUpToTheLimit) {
  const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
      {"0", 0u},           {"3", 3u},          {"+7", 7u},         {"0019041", 19041u},
      {"4294967295", 4294967295u},             {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},  {"", std::nullopt}, {"+", std::nullopt},
      {"++1", std::nullopt}, {"-1", std::nullopt}, {" 1", std::nullopt}, {"1.0", std::nullopt},
      {"\xEF\xBC\x91", std::nullopt},  // a full-width digit is not a digit here
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(install::parse_u32_decimal(text), value) << text;
}

}  // namespace
}  // namespace qn
