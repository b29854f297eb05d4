#include "install/manifest_arch.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(ArchMatchesManifest, NeutralEverywhereAndEachArchitectureOnlyOnItsOwn) {
  const struct {
    std::string_view manifest;
    std::string_view expected;
    bool matches;
  } cases[] = {
      {"x64", "x64", true},        {"X64", "x86_64", true},     {" x64 ", "x64", true},
      {"arm64", "arm64", true},    {"ARM64", "aarch64", true},  {"x64", "arm64", false},
      {"arm64", "x64", false},     {"x86", "x64", false},       {"x86", "x86", false},
      {"neutral", "x64", true},    {"NeUtRaL", "aarch64", true}, {"", "arm64", true},
      {"  ", "x64", true},         {"neutral", "riscv64", true}, {"x64", "riscv64", false},
      {"x64", "X64", false},  // the expected names are exact
      {"arm64", "ARM64", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(install::arch_matches_manifest(c.manifest, c.expected), c.matches) << c.manifest << " on " << c.expected;
  }
}

}  // namespace
}  // namespace qn
