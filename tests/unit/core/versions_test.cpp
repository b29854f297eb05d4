#include "core/versions.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(CompareVersions, Table) {
  using std::strong_ordering;
  struct Case {
    const char* a;
    const char* b;
    std::optional<strong_ordering> order;
  };
  const std::vector<Case> cases = {
      {"1.2", "1.2.0", strong_ordering::equal},
      {"v1.10", "1.9", strong_ordering::greater},
      {"V2", "2.0.0.1", strong_ordering::less},
      {"1.2", "1.x", std::nullopt},
      {"1..2", "1.2", std::nullopt},
      {" 1.2 ", "1.2", strong_ordering::equal},
      {"1. 2", "1.2", std::nullopt},
      {"+1.2", "1.2", strong_ordering::equal},
      {"1.-2", "1.2", std::nullopt},
      {"18446744073709551615", "18446744073709551614", strong_ordering::greater},
      {"18446744073709551616", "1", std::nullopt},
      {"vv", "1", std::nullopt},
      {"1.2.3.5", "1.2.3.4", strong_ordering::greater},
  };
  for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace qn
