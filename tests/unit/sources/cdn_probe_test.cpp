#include "sources/cdn_probe.hpp"

#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "source_world.hpp"
#include "support/bounded_wait.hpp"
#include "sources/package_files.hpp"

namespace qn::sources {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

net::HttpHead head_with(std::vector<std::pair<std::string, std::string>> headers, long status = 200) {
  net::HttpHead head;
  head.status = status;
  head.headers = std::move(headers);
  return head;
}

TEST(CdnHeadInfo, HeadersAsTheProbeReadsThem) {
  auto info = read_cdn_head_info(head_with({{"x-ms-meta-package_version", " 1.2.3.4 "},
                                            {"etag", "\"abc\""},
                                            {"content-length", "+123"},
                                            {"accept-ranges", "NONE"}}),
                                 7);
  EXPECT_EQ(info, (CdnHeadInfo{.latency_ms = 7, .version = "1.2.3.4", .etag = "\"abc\"", .content_length = 123,
                               .status = 200, .accept_ranges = false}));

  auto bare = read_cdn_head_info(head_with({{"etag", "   "}, {"x-ms-meta-package_version", "1.2\x01"}}, 404), 0);
  EXPECT_EQ(bare.version, std::nullopt);
  EXPECT_EQ(bare.etag, std::nullopt);
  EXPECT_EQ(bare.content_length, 0u);
  EXPECT_TRUE(bare.accept_ranges);
  EXPECT_EQ(bare.status, 404);
  EXPECT_TRUE(read_cdn_head_info(head_with({{"accept-ranges", "bytes"}}), 0).accept_ranges);
  EXPECT_EQ(read_cdn_head_info(head_with({{"etag", "\"caf\xc3\xa9\""}}), 0).etag, std::nullopt);

  for (const auto& [text, value] : std::vector<std::pair<std::string, std::uint64_t>>{
           {"123", 123}, {"+123", 123}, {"-1", 0}, {"12a", 0}, {"", 0}, {"+", 0},
           {"123456789012345678901", 0}, {"18446744073709551615", 18446744073709551615ull}}) {
    EXPECT_EQ(parse_cdn_content_length(text), value) << text;
  }
  EXPECT_EQ(clone_cdn_head_info(info), info);
}

// The vendor CDN: HEAD of a package answers with the version header, or the status set.
struct CdnWorld {
  test::SourceWorld world;
  test::FakeCacheClock clock;
  std::atomic<int> heads{0};
  std::atomic<int> status{200};
  std::string version = "1.2.3.4";
  std::atomic<bool> hold{false};
  std::atomic<bool> arrived{false};

  CdnWorld() {
    world.http().Get("/pavik-app-prod/(.*)", [this](const httplib::Request&, httplib::Response& response) {
      ++heads;
      arrived = true;
      for (int i = 0; i < 250 && hold; ++i) std::this_thread::sleep_for(20ms);
      response.status = status;
      if (!version.empty()) response.set_header("x-ms-meta-package_version", version);
      response.set_header("ETag", "\"v1\"");
      response.set_content(std::string(1000, 'p'), "application/octet-stream");
    });
    world.start();
  }
};

TEST(CdnProbe, AnswersAreCachedForThirtySeconds) {
  CdnWorld cdn;
  const std::string url = cdn_package_url_x64();
  auto first = probe_cdn_url(url);
  ASSERT_TRUE(first) << first.error().hint;
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->version, "1.2.3.4");
  EXPECT_EQ(first->etag, "\"v1\"");
  EXPECT_EQ(first->content_length, 1000u);
  EXPECT_EQ(read_cdn_cache(url), first);

  cdn.clock.advance(29900ms);
  EXPECT_EQ(probe_cdn_url(url), first);  // the stored latency too
  EXPECT_EQ(cdn.heads, 1);
  cdn.clock.advance(100ms);
  EXPECT_EQ(read_cdn_cache(url), std::nullopt);
  ASSERT_TRUE(probe_cdn_url(url));
  EXPECT_EQ(cdn.heads, 2);

  // The other architecture has a slot of its own; invalidation empties one slot only.
  ASSERT_TRUE(probe_cdn_url(cdn_package_url_arm64()));
  EXPECT_EQ(cdn.heads, 3);
  invalidate_cdn_cache(url);
  EXPECT_EQ(read_cdn_cache(url), std::nullopt);
  EXPECT_TRUE(read_cdn_cache(cdn_package_url_arm64()));
}

TEST(CdnProbe, OtherStatusesAreAnswersButNeverCached) {
  CdnWorld cdn;
  cdn.status = 404;
  const std::string url = cdn_package_url_x64();
  auto missing = probe_cdn_url(url);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(read_cdn_cache(url), std::nullopt);
  EXPECT_EQ(probe_cdn_source(url), std::unexpected(std::string("HTTP 404")));
  EXPECT_EQ(cdn.heads, 2);  // asked again

  // An address that is no package address is never cached.
  cdn.status = 200;
  const std::string other = "https://" + std::string(net::k_vendor_cdn_host) + "/pavik-app-prod/Other.msix";
  ASSERT_TRUE(probe_cdn_url(other));
  ASSERT_TRUE(probe_cdn_url(other));
  EXPECT_EQ(cdn.heads, 4);
  EXPECT_EQ(read_cdn_cache(other), std::nullopt);
}

TEST(CdnProbe, TheSourceSideKeepsOnlyFourPartVersions) {
  CdnWorld cdn;
  for (const std::string version : {"1.2.3", "1.2.3.70000", ""}) {
    cdn.version = version;
    const std::string url = "https://" + std::string(net::k_vendor_cdn_host) + "/pavik-app-prod/v" + version;
    auto probed = probe_cdn_url(url);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->version, version.empty() ? std::nullopt : std::optional(version));
    auto source = probe_cdn_source(url);
    ASSERT_TRUE(source) << source.error();
    EXPECT_EQ(source->version, std::nullopt);
  }
}

TEST(CdnProbe, ReadersNeverWaitBehindARunningProbe) {
  CdnWorld cdn;
  const std::string url = cdn_package_url_x64();
  ASSERT_TRUE(probe_cdn_url(url));
  cdn.clock.advance(31s);
  cdn.hold = true;
  cdn.arrived = false;
  auto running = std::async(std::launch::async, [&] { return probe_cdn_url(url); });
  ASSERT_TRUE(test::wait_until_true([&] { return cdn.arrived.load(); }, 10s)) << "the probe never reached the CDN";
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(read_cdn_cache(url), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  // A second probe of the address waits for the first and takes its answer.
  auto waiting = std::async(std::launch::async, [&] { return probe_cdn_url(url); });
  cdn.hold = false;
  ASSERT_TRUE(test::ready_within(running, 20s));
  ASSERT_TRUE(test::ready_within(waiting, 20s));
  ASSERT_TRUE(running.get());
  ASSERT_TRUE(waiting.get());
  EXPECT_EQ(cdn.heads, 2);
}

TEST(CdnProbe, TransportFailureIsANetworkErrorAndKeepsTheSlot) {
  CdnWorld cdn;
  const std::string url = cdn_package_url_x64();
  cdn.world.http().set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
    response.set_header("Connection", "close");  // no kept connection outlives the route change
  });
  auto stored = probe_cdn_url(url);
  ASSERT_TRUE(stored);
  cdn.clock.advance(40s);
  // Nothing listens on port 1 of the loopback address.
  test::write_network_json(cdn.world.machine().root(), test::world_hosts(), 1, cdn.world.tls().ca_file());
  auto failed = probe_cdn_url(url);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "NETWORK_ERROR");
  EXPECT_EQ(failed.error().message, "Network connection failed");
  EXPECT_THAT(failed.error().hint, HasSubstr(std::string(net::k_vendor_cdn_host)));
  auto source = probe_cdn_source(url);
  ASSERT_FALSE(source);
  EXPECT_THAT(source.error(), HasSubstr("Network connection failed Unable to reach the official CDN"));
  cdn.clock.advance(-40s);
  EXPECT_EQ(read_cdn_cache(url), stored);
}

}  // namespace
}  // namespace qn::sources
