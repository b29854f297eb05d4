#include "sources/store_normalize.hpp"

#include <gtest/gtest.h>

namespace qn::sources {
namespace {

// SHA-256 of "abc".
constexpr std::string_view k_hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr std::string_view k_base64 = "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=";

TEST(NormalizeArch, Table) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"x64", "x64"},       {"X86_64", "x64"}, {" \tAARCH64 ", "arm64"}, {"arm64", "arm64"},
      {"x86", std::nullopt}, {"amd64", std::nullopt}, {"", std::nullopt},  {"arm", std::nullopt},
  };
  for (const auto& [text, arch] : cases) EXPECT_EQ(normalize_arch(text), arch) << text;
}

TEST(NormalizeSha256, Table) {
  std::string upper(k_hex);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string url_safe(k_base64);
  for (char& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {std::string(k_hex), std::string(k_hex)},
      {" " + upper + " ", std::string(k_hex)},
      {std::string(k_base64), std::string(k_hex)},
      {url_safe.substr(0, 43), std::string(k_hex)},
      {std::string(k_base64) + "==", std::string(k_hex)},
      {std::string(k_base64.substr(0, 42)) + "B", std::nullopt},  // its value 1 has a low bit set
      {std::string(k_hex.substr(1)), std::nullopt},
      {std::string(k_hex) + "0", std::nullopt},
      {std::string(k_base64.substr(0, 42)) + "*", std::nullopt},
      {"", std::nullopt},
      {"===", std::nullopt},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(normalize_sha256(text), digest) << text;
}

TEST(ContentId, Table) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"3f6a1b2c-9d8e-4f70-a1b2-c3d4e5f60718", true},
      {"a", true},
      {"v1.2_3", true},
      {std::string(80, 'a'), true},
      {std::string(81, 'a'), false},
      {"", false},
      {"a..b", false},
      {"..", false},
      {".", false},  // a lone dot would name the folder itself in a request path
      {"a/b", false},
      {"a b", false},
      {"a%2e", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_content_id(text), valid) << text;
}

TEST(PackageVersion, Table) {
  using V = PackageVersion;
  const std::vector<std::pair<std::string, std::optional<V>>> cases = {
      {"1.2.3.4", V{1, 2, 3, 4}},
      {" 01.002.0.65535 ", V{1, 2, 0, 65535}},
      {"1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3.65536", std::nullopt},
      {"1.2.+3.4", std::nullopt},
      {"1..3.4", std::nullopt},
      {"1.2. 3.4", std::nullopt},
      {"1.2.3.4 x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, version] : cases) EXPECT_EQ(parse_package_version(text), version) << text;
}

TEST(PackageTests, ArchPlatformAndAlgorithm) {
  EXPECT_TRUE(has_target_arch({"neutral", " X64 "}, "x64"));
  EXPECT_FALSE(has_target_arch({"amd64"}, "x64"));
  EXPECT_FALSE(has_target_arch({}, "x64"));
  EXPECT_TRUE(has_supported_platform({{"Windows.Mobile"}, {" Windows.Desktop "}}));
  EXPECT_TRUE(has_supported_platform({{"windows.universal"}}));
  EXPECT_FALSE(has_supported_platform({{"Windows.Xbox"}}));
  EXPECT_TRUE(is_sha256_algorithm(" SHA256 "));
  EXPECT_FALSE(is_sha256_algorithm("sha-256"));
}

}  // namespace
}  // namespace qn::sources
