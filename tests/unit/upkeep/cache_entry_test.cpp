/*
 * Covers the description of one architecture's cached package: its sizes, version and whether
 * something newer is known. A pure comparison is tested by table, then entries are built from real
 * files in a temporary package folder. Staleness relies on source caches shared by the process, so
 * the fixture empties them around each test and plants answers by hand.
 */
#include "upkeep/cache_entry.hpp"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sources/cache_clock.hpp"
#include "sources/source_resolution.hpp"
#include "sources/store_cache.hpp"
#include "support/signed_packages.hpp"
#include "tools_fixture.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Text = std::optional<std::string_view>;

TEST(IsNewerKnown, TheStoreCountsOnlyWhenItIsAheadOfTheCdn) {
  const struct {
    Text cached, cdn, store;
    std::optional<bool> stale;
  } cases[] = {
      {"1.2.3.0", "1.2.4.0", std::nullopt, true},
      {"1.2.3.0", std::nullopt, std::nullopt, std::nullopt},
      {"1.2.4.0", "1.2.4.0", std::nullopt, false},
      {"1.2.5.0", "1.2.4.0", std::nullopt, false},
      {"1.2.4.0", "1.2.4.0", "1.2.5.0", true},    // the Store is ahead
      {"1.2.5.0", "1.2.6.0", "1.2.5.0", true},    // the CDN is ahead
      {"1.2.5.0", "1.2.5.0", "1.2.5.0", false},   // equal: the CDN's
      {"1.2.5.0", "not a version", "1.2.9.0", std::nullopt},  // the CDN's text, which fails
      {"1.2.3.0", std::nullopt, "1.2.4.0", true},
      {std::nullopt, "1.2.4.0", "1.2.4.0", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_newer_known(c.cached, c.cdn, c.store), c.stale)
        << c.cached.value_or("-") << " " << c.cdn.value_or("-") << " " << c.store.value_or("-");
  }
}

class CacheEntry : public ::testing::Test, protected test::ToolsFixture {
 protected:
  // Cleared before and after, so answers neither arrive from an earlier test nor leak into a later
  // one.
  CacheEntry() { sources::reset_source_caches_for_tests(); }
  ~CacheEntry() override { sources::reset_source_caches_for_tests(); }

  // Plants a Store answer as if a lookup had just finished, stamped with the cache's own clock so
  // that it counts as current. The slot's lock is held while the entry is replaced. Only the x64
  // slot is filled.
  void remember_store_version(const std::string& version) {
    sources::StoreSlot* slot = sources::store_slot("x64");
    std::lock_guard lock(slot->mutex);
    sources::StorePackagePick pick;
    pick.version_text = version;
    pick.arch = "x64";
    slot->entry = sources::StoreCacheEntry{sources::cache_now(), std::move(pick)};
  }
};

// Folders and symbolic links count as zero, even a link to a file of five bytes. A part without a
// plan beside it counts in full as saved, 100 of 100.
TEST_F(CacheEntry, SizesCountOnlyRegularFiles) {
  const struct {
    std::string name;
    std::function<void(const fs::path&)> make_package;
    std::function<void(const fs::path&)> make_part;
    std::uint64_t bytes, partial, saved;
  } cases[] = {
      {"nothing cached", nullptr, nullptr, 0, 0, 0},
      {"empty package", [](const fs::path& p) { test::write_file(p, ""); }, nullptr, 0, 0, 0},
      {"package that is no archive", [](const fs::path& p) { test::write_file(p, "12345"); }, nullptr, 5, 0, 0},
      {"folders", [](const fs::path& p) { fs::create_directories(p); }, [](const fs::path& p) { fs::create_directories(p); },
       0, 0, 0},
      {"links to files",
       [](const fs::path& p) {
         // The target is written here, and the part's link below reuses it. That works because the
         // package is made before the part.
         test::write_file(p.parent_path() / "elsewhere", "12345");
         fs::create_symlink(p.parent_path() / "elsewhere", p);
       },
       [](const fs::path& p) { fs::create_symlink(p.parent_path() / "elsewhere", p); }, 0, 0, 0},
      {"part without a plan", nullptr, [](const fs::path& p) { test::write_file(p, std::string(100, 'x')); }, 0, 100, 100},
  };
  for (const auto& c : cases) {
    // The folder is rebuilt for each case so that files from the previous one are not measured
    // again.
    fs::remove_all(pkg_dir());
    fs::create_directories(pkg_dir());
    if (c.make_package) c.make_package(pkg_dir() / "Quillon-x64.msix");
    if (c.make_part) c.make_part(pkg_dir() / "Quillon-x64.part");
    const json entry = build_cache_entry(pkg_dir(), Arch::x64);
    EXPECT_EQ(entry["bytes"], c.bytes) << c.name;
    EXPECT_EQ(entry["partial"], c.partial) << c.name;
    EXPECT_EQ(entry["saved"], c.saved) << c.name;
    // None of these cases holds a readable package, so there is no version, and without a version
    // staleness cannot be told either.
    EXPECT_EQ(entry["version"], nullptr) << c.name;
    EXPECT_EQ(entry["stale"], nullptr) << c.name;
  }
}

TEST_F(CacheEntry, SavedBytesComeFromTheDownloadPlan) {
  // The part file already has its full length of 100, so its size says nothing about progress. The
  // plan does: segments advanced from 0 to 40 and from 50 to 70, which makes 40 + 20 = 60 bytes
  // saved.
  cache_file("Quillon-arm64.part", std::string(100, 'x'));
  cache_file("Quillon-arm64.segments.json",
             R"({"total":100,"etag":"\"e\"","segments":[{"start":0,"cursor":40,"end":50},{"start":50,"cursor":70,"end":100}]})");
  const json entry = build_cache_entry(pkg_dir(), Arch::arm64);
  // The dump compares the complete entry at once. Its keys come out in alphabetical order because
  // this JSON type sorts them.
  EXPECT_EQ(entry.dump(),
            R"({"arch":"arm64","bytes":0,"file":"Quillon-arm64.msix","partial":100,"saved":60,"stale":null,"version":null})");
}

TEST_F(CacheEntry, TheVersionComesFromTheManifestAndStaleFromTheCachedAnswersOnly) {
  test::build_package(pkg_dir() / "Quillon-x64.msix", test::package_recipe("1.2.3.0"), nullptr);
  json entry = build_cache_entry(pkg_dir(), Arch::x64);
  EXPECT_EQ(entry["version"], "1.2.3.0");
  EXPECT_GT(entry["bytes"].get<std::uint64_t>(), 0u);
  // Nothing asked of the sources in this process: it cannot be told.
  EXPECT_EQ(entry["stale"], nullptr);

  remember_store_version("1.2.4.0");
  EXPECT_EQ(build_cache_entry(pkg_dir(), Arch::x64)["stale"], true);
  remember_store_version("1.2.3.0");
  EXPECT_EQ(build_cache_entry(pkg_dir(), Arch::x64)["stale"], false);
  // The other architecture's cache says nothing about this one.
  EXPECT_EQ(build_cache_entry(pkg_dir(), Arch::arm64)["stale"], nullptr);
}

}  // namespace
}  // namespace qn::upkeep
