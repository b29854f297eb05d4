#include "install/distinguished_name.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

constexpr std::string_view k_publisher = "CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8";

TEST(DnHasRdn, FindsAPartTrimmedAndIgnoringAsciiCase) {
  const struct {
    std::string_view name;
    std::string_view wanted;
    bool found;
  } cases[] = {
      {"CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8", k_publisher, true},
      {"cn=7c2e9a41-d5b8-4f63-a0e2-19b4c7f3d6a8, O=Ostrel", k_publisher, true},
      {"O=Ostrel,   CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8\t", k_publisher, true},
      {"CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8\u3000, C=US", k_publisher, true},  // Unicode blank trimmed
      {"CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8X", k_publisher, false},
      {"CN = 7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8", k_publisher, false},  // blanks inside a part count
      {"CN=Simulated Root, O=Microsoft Corporation, C=US", "O=Microsoft Corporation", true},
      {"CN=Simulated Root, O=\"Microsoft Corporation, Inc\"", "O=Microsoft Corporation", false},
      {"CN=X, O=MICROSOFT CORPORATION", "O=Microsoft Corporation", true},
      {"CN=\u00C9diteur, O=x", "cn=\u00E9diteur", false},  // only ASCII letters fold
      {"", k_publisher, false},
  };
  for (const auto& c : cases) EXPECT_EQ(install::dn_has_rdn(c.name, c.wanted), c.found) << c.name;
}

TEST(ExtractCommonName, TakesTheFirstUpperCaseCnPartOrTheWholeName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"CN=Simulated Store Signing Root, O=Microsoft Corporation, C=US", "Simulated Store Signing Root"},
      {"O=Microsoft Corporation,  CN=Second , CN=Third", "Second"},
      {"cn=lower, O=Org", "cn=lower, O=Org"},  // only "CN=" counts
      {"O=Microsoft Corporation, C=US", "O=Microsoft Corporation, C=US"},
      {"CN=, O=Org", ""},
      {"", ""},
  };
  for (const auto& [name, common] : cases) EXPECT_EQ(install::extract_common_name(name), common) << name;
}

}  // namespace
}  // namespace qn
