#include "sources/source_resolution.hpp"

#include <future>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "source_world.hpp"
#include "support/bounded_wait.hpp"
#include "sources/cdn_probe.hpp"
#include "sources/package_files.hpp"
#include "sources/store_cache.hpp"
#include "store_fixtures.hpp"

namespace qn::sources {
namespace {

using namespace std::chrono_literals;
using test::full_name;

// The vendor CDN and the catalogue, each with the version (or status) the test sets.
struct BothSources {
  test::SourceWorld world;
  test::FakeCacheClock clock;
  std::mutex mutex;
  int cdn_status = 200;
  std::string cdn_version = "1.2.3.4";
  int catalog_status = 200;
  std::string store_version = "1.2.3.4";
  std::atomic<int> catalog_queries{0};
  std::atomic<bool> hold_catalog{false};

  BothSources() {
    world.http().Get("/pavik-app-prod/(.*)", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex);
      response.status = cdn_status;
      if (!cdn_version.empty()) response.set_header("x-ms-meta-package_version", cdn_version);
      response.set_header("ETag", "\"cdn-etag\"");
      response.set_content("pkg", "application/octet-stream");
    });
    world.http().Get("/v7.0/products/(.*)", [this](const httplib::Request&, httplib::Response& response) {
      ++catalog_queries;
      for (int i = 0; i < 250 && hold_catalog; ++i) std::this_thread::sleep_for(20ms);
      std::lock_guard lock(mutex);
      response.status = catalog_status;
      response.set_content(test::catalog_document({{test::catalog_package(full_name(store_version))}}).dump(), "application/json");
    });
    world.start();
  }
};

TEST(ResolveAndChoose, TheNewerSourceWins) {
  BothSources sources;
  sources.store_version = "1.2.3.5";
  auto resolved = resolve_and_choose("x86_64");
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->source, PackageSource::store);
  EXPECT_EQ(resolved->version, "1.2.3.5");
  EXPECT_EQ(resolved->validator, "store:ostrel.pavik_1.2.3.5_x64__7h3mwtk5r9fe1:" + std::string(test::k_digest_a));
}

TEST(ResolveAndChoose, FallsBackWithTheReasons) {
  BothSources sources;
  // Equal versions: the CDN, with its ETag as validator.
  auto tie = resolve_and_choose("x64");
  ASSERT_TRUE(tie);
  EXPECT_EQ(tie->source, PackageSource::ostrel);
  EXPECT_EQ(tie->version, "1.2.3.4");
  EXPECT_EQ(tie->validator, "\"cdn-etag\"");

  // The CDN misses the package: the Store, with the CDN's reason.
  invalidate_arch_caches("x64");
  sources.cdn_status = 404;
  auto probe = resolve_sources("x64");
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->cdn, std::unexpected(std::string("HTTP 404")));
  const auto choice = choose_source(*probe, true);
  const auto& chosen = std::get<Chosen>(choice);
  EXPECT_EQ(chosen.source, PackageSource::store);
  EXPECT_EQ(chosen.degraded_source, PackageSource::ostrel);
  EXPECT_EQ(chosen.degraded_reason, "HTTP 404");

  // No version from the CDN and no Store: the CDN without version, validated by its ETag.
  invalidate_arch_caches("x64");
  sources.cdn_status = 200;
  sources.cdn_version = "";
  sources.catalog_status = 503;
  auto bare = resolve_and_choose("x64");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->source, PackageSource::ostrel);
  EXPECT_EQ(bare->version, std::nullopt);
  EXPECT_EQ(bare->validator, "\"cdn-etag\"");
  auto store_side = resolve_sources("x64")->store;
  ASSERT_FALSE(store_side);
  EXPECT_EQ(classify_source_error(store_side.error(), true), "HTTP 503");

  // Both fail: nothing.
  invalidate_arch_caches("x64");
  sources.cdn_status = 500;
  EXPECT_EQ(resolve_and_choose("x64"), std::nullopt);

  EXPECT_EQ(resolve_sources("amd64").error(),
            (CmdError{"NO_PACKAGE", "Unsupported CPU architecture", "No official package is available for this CPU architecture."}));
  EXPECT_EQ(resolve_and_choose("amd64"), std::nullopt);
  EXPECT_EQ(lookup_store_source("amd64"), std::unexpected(std::string("Unsupported CPU architecture amd64")));
}

TEST(StoreCache, ConcurrentLookupsShareOneQueryAndReadersNeverWait) {
  BothSources sources;
  sources.hold_catalog = true;
  auto first = std::async(std::launch::async, [] { return lookup_store_source("x64"); });
  ASSERT_TRUE(test::wait_until_true([&] { return sources.catalog_queries > 0; }, 10s)) << "no query reached the catalogue";
  auto second = std::async(std::launch::async, [] { return lookup_store_source(" X64 "); });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(read_store_cache("x64"), std::nullopt);
  EXPECT_EQ(cached_store_preferred("x64"), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  sources.hold_catalog = false;
  ASSERT_TRUE(test::ready_within(first, 20s));
  ASSERT_TRUE(test::ready_within(second, 20s));
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(sources.catalog_queries, 1);

  // Fresh for 30 seconds, then asked again.
  sources.clock.advance(29999ms);
  EXPECT_TRUE(read_store_cache("x64"));
  sources.clock.advance(1ms);
  EXPECT_FALSE(read_store_cache("x64"));
  ASSERT_TRUE(lookup_store_source("x64"));
  EXPECT_EQ(sources.catalog_queries, 2);
}

TEST(StoreCache, CachedStorePreferredAgainstTheCachedCdnAnswer) {
  BothSources sources;
  sources.store_version = "1.2.3.5";
  EXPECT_FALSE(has_preferred_store_cache("x64"));
  ASSERT_TRUE(lookup_store_source("x64"));
  EXPECT_TRUE(has_preferred_store_cache("x64"));  // no CDN answer cached
  EXPECT_TRUE(has_preferred_store_cache(" X64 "));  // no exact token: nothing to compare with
  ASSERT_TRUE(probe_cdn_url(cdn_package_url_x64()));  // 1.2.3.4
  EXPECT_EQ(cached_store_preferred("x64")->version_text, "1.2.3.5");

  invalidate_cdn_cache(cdn_package_url_x64());
  sources.cdn_version = "1.2.3.5";
  ASSERT_TRUE(probe_cdn_url(cdn_package_url_x64()));
  EXPECT_FALSE(has_preferred_store_cache("x86_64"));  // a tie is no reason to prefer the Store

  invalidate_arch_caches("x64");
  EXPECT_FALSE(read_store_cache("x64"));
  EXPECT_FALSE(read_cdn_cache(cdn_package_url_x64()));
}

}  // namespace
}  // namespace qn::sources
