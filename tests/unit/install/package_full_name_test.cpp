/*
 * Checks through a table of names and expected results that the parser returns the version of the
 * one accepted package and nullopt for other names.
 */
#include "install/package_full_name.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(ParsePackageFullName, GivesTheVersionOfTheServedPackageOnly) {
  // Splitting the first row at underscores gives five pieces, the fourth empty. Name and last
  // piece match in any case, and each of the four version numbers may reach 65535. The version
  // comes back as written, so 01 keeps its zero.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1", "1.2.3.4"},
      {"  ostrel.pavik_1.2.3.4_arm64__7H3MWTK5R9FE1\r\n", "1.2.3.4"},
      {"OSTREL.PAVIK_65535.0.01.0_x64_res_7h3mwtk5r9fe1", "65535.0.01.0"},  // third and fourth pieces not examined
      {"Ostrel.Pavik_ 1.2.3.4 _x64__7h3mwtk5r9fe1", "1.2.3.4"},              // the version piece is trimmed
      {"Ostrel.Pavik_1.2.3.4_x64_7h3mwtk5r9fe1", std::nullopt},              // four pieces
      {"Ostrel.Pavik_1.2.3.4_x64___7h3mwtk5r9fe1", std::nullopt},            // six pieces
      {"Ostrel.Pavik_1.2.3_x64__7h3mwtk5r9fe1", std::nullopt},               // three-part version
      {"Ostrel.Pavik_1.2.3.65536_x64__7h3mwtk5r9fe1", std::nullopt},
      {"Ostrel.Pavik_1.2.+3.4_x64__7h3mwtk5r9fe1", std::nullopt},
      {"Ostrel.Pavik_1.2.3.4_x64__8wekyb3d8bbwe", std::nullopt},             // another publisher
      {"Ostrel.Pavik2_1.2.3.4_x64__7h3mwtk5r9fe1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, version] : cases) EXPECT_EQ(install::parse_package_full_name(text), version) << text;
}

}  // namespace
}  // namespace qn
