/*
 * Checks when a cached package counts as outdated, giving is_cached_stale a made-up source offer
 * and a fake manifest reader. The first test settles it by version, the second by validator
 * against the etag companion file when the source names no version. The package itself is never
 * written, so the answers rest on the reader and that companion.
 */
#include "download/cache_freshness.hpp"

#include <gtest/gtest.h>

#include "download/companion_paths.hpp"
#include "support/temp_dir.hpp"

namespace qn::download {
namespace {

ManifestVersionReader manifest_says(std::optional<std::string> version) {
  return [version](const std::filesystem::path&) -> Result<std::string> {
    if (!version) return std::unexpected(CmdError{"BAD_MANIFEST", "unreadable", ""});
    return *version;
  };
}

sources::ResolvedSource offering(std::optional<std::string> version, std::optional<std::string> validator) {
  return {.source = sources::PackageSource::ostrel, .version = std::move(version), .validator = std::move(validator)};
}

TEST(CacheFreshness, AgainstASourceVersion) {
  test::TempDir dir;
  const auto package = dir / "Quillon-x64.msix";
  struct Case {
    std::string source;
    std::optional<std::string> manifest;
    bool stale;
  };
  const std::vector<Case> cases = {
      {"1.2.3.5", "1.2.3.4", true},  {"1.2.3.4", "1.2.3.4", false}, {"1.2.3.3", "1.2.3.4", false},
      {"1.2.3.4", "1.2.3", true},    {"1.2.3", "1.2.3.0", false},  {"1.2.4", "1.2.3.9", true},    {"not a version", "1.2.3.4", false},
      {"1.2.3.4", std::nullopt, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_cached_stale(package, offering(c.source, "\"e\""), manifest_says(c.manifest)), c.stale)
        << c.source << " vs " << c.manifest.value_or("unreadable");
  }
  // A null reader counts like an unreadable manifest.
  EXPECT_TRUE(is_cached_stale(package, offering("1.0.0.0", std::nullopt), nullptr));
}

TEST(CacheFreshness, WithoutAVersionTheEtagDecides) {
  test::TempDir dir;
  const auto package = dir / "Quillon-x64.msix";
  const auto reader = manifest_says(std::nullopt);  // never asked here
  EXPECT_FALSE(is_cached_stale(package, offering(std::nullopt, "\"new\""), reader));  // no etag companion
  // The newline must be trimmed for the match below to hold.
  test::write_file(companion_paths(package).etag, "\"old\"\n");
  EXPECT_TRUE(is_cached_stale(package, offering(std::nullopt, "\"new\""), reader));
  EXPECT_FALSE(is_cached_stale(package, offering(std::nullopt, "\"old\""), reader));
  EXPECT_FALSE(is_cached_stale(package, offering(std::nullopt, std::nullopt), reader));
}

}  // namespace
}  // namespace qn::download
