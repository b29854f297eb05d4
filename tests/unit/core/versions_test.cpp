#include "core/versions.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

using Order = std::optional<std::strong_ordering>;

struct CompareCase {
  std::string_view a;
  std::string_view b;
  Order expected;
};

std::string order_name(Order order) {
  if (!order) return "nothing";
  return *order == std::strong_ordering::less ? "less" : *order == std::strong_ordering::equal ? "equal" : "greater";
}

TEST(CompareVersions, FollowsTheRulesOfDottedVersions) {
  const auto less = std::strong_ordering::less;
  const auto equal = std::strong_ordering::equal;
  const auto greater = std::strong_ordering::greater;
  const CompareCase cases[] = {
      {"1.2", "1.2.0", equal},
      {"v1.10", "1.9", greater},
      {"V2", "2.0.0.1", less},
      {"1.2", "1.x", std::nullopt},
      {"1..2", "1.2", std::nullopt},
      {" 1.2 ", "1.2", equal},
      {"\t1.2\n", "1.2", equal},
      {"\u00A01.2\u3000", "1.2", equal},
      {"1. 2", "1.2", std::nullopt},
      {"18446744073709551615", "18446744073709551614", greater},
      {"18446744073709551616", "1", std::nullopt},
      {"1.99999999999999999999", "1", std::nullopt},
      {"vVv1.9.1", "1.9.1", equal},
      {"+1.+2", "1.2", equal},
      {"1.++2", "1.2", std::nullopt},
      {"1.-2", "1.2", std::nullopt},
      {"+", "0", std::nullopt},
      {"1.", "1", std::nullopt},
      {".1", "0.1", std::nullopt},
      {"", "0", std::nullopt},
      {"v", "0", std::nullopt},
      {"v 1", "1", std::nullopt},
      {"1.2.3", "1.2", greater},
      {"001.02", "1.2", equal},
      {"1.9.1", "1.10", less},
      {"\u0661", "1", std::nullopt},  // only ASCII digits
  };
  for (const auto& [a, b, expected] : cases) {
    EXPECT_EQ(order_name(compare_versions(a, b)), order_name(expected)) << "'" << a << "' vs '" << b << "'";
  }
}

TEST(ParseDottedVersion, KeepsEveryPart) {
  EXPECT_EQ(parse_dotted_version("v1.2.3.4.5.6"), (DottedVersion{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(parse_dotted_version("0"), (DottedVersion{0}));
  EXPECT_EQ(parse_dotted_version("65536.18446744073709551615"), (DottedVersion{65536, 18446744073709551615ull}));
}

}  // namespace
}  // namespace qn
