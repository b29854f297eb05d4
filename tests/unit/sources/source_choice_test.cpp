#include "sources/source_choice.hpp"

#include <gtest/gtest.h>

#include "net/service_hosts.hpp"
#include "store_fixtures.hpp"

namespace qn::sources {
namespace {

CdnHeadInfo cdn_answer(std::optional<std::string> version) {
  return CdnHeadInfo{.latency_ms = 12, .version = std::move(version), .etag = "\"e1\"", .content_length = 100,
                     .status = 200, .accept_ranges = true};
}

StorePackagePick store_answer(std::string version) {
  return StorePackagePick{.package_full_name = test::full_name(version), .version_text = version, .content_id = "c",
                          .sha256 = std::string(test::k_digest_a), .arch = "x64", .max_download_size = 0, .elapsed_ms = 3};
}

SourceProbe probe(std::expected<CdnHeadInfo, std::string> cdn, std::expected<StorePackagePick, std::string> store) {
  return SourceProbe{.cdn = std::move(cdn), .store = std::move(store)};
}

const std::string k_404 = "HTTP 404";
const std::string k_store_failure = "Network connection failed Unable to reach the official CDN (request failed). Check";

TEST(ChooseSource, Table) {
  struct Case {
    const char* what;
    SourceProbe probe;
    std::string expected;  // a compact form of the choice
  };
  const auto describe = [](const SourceChoice& choice) -> std::string {
    if (const auto* both = std::get_if<BothFailed>(&choice)) return "both failed: " + both->cdn_reason + " / " + both->store_reason;
    if (const auto* bare = std::get_if<CdnWithoutVersion>(&choice)) {
      return "cdn without version " + bare->etag.value_or("-") + " store degraded: " + bare->degraded_reason;
    }
    const auto& chosen = std::get<Chosen>(choice);
    std::string text = std::string(source_key(chosen.source)) + " " + chosen.version;
    text += chosen.cdn ? " cdn(" + chosen.cdn->version.value_or("-") + "," + chosen.cdn->etag.value_or("-") + ")" : " no-cdn";
    text += chosen.store ? " store(" + chosen.store->version_text + ")" : " no-store";
    if (chosen.degraded_source) text += " degraded " + std::string(source_key(*chosen.degraded_source)) + ": " + *chosen.degraded_reason;
    return text;
  };
  auto unparsable = store_answer("1.2.3");
  const std::vector<Case> cases = {
      {"tie goes to the CDN", probe(cdn_answer("1.2.3.4"), store_answer("1.2.3.4")), "ostrel 1.2.3.4 cdn(1.2.3.4,\"e1\") store(1.2.3.4)"},
      {"newer Store", probe(cdn_answer("1.2.3.4"), store_answer("1.2.3.5")), "store 1.2.3.5 cdn(1.2.3.4,\"e1\") store(1.2.3.5)"},
      {"older Store", probe(cdn_answer("1.2.3.10"), store_answer("1.2.3.9")), "ostrel 1.2.3.10 cdn(1.2.3.10,\"e1\") store(1.2.3.9)"},
      {"CDN 404", probe(std::unexpected(k_404), store_answer("1.2.3.4")), "store 1.2.3.4 no-cdn store(1.2.3.4) degraded ostrel: HTTP 404"},
      {"CDN without version", probe(cdn_answer(std::nullopt), store_answer("1.2.3.4")),
       "store 1.2.3.4 cdn(-,\"e1\") store(1.2.3.4) degraded ostrel: missing version metadata"},
      {"CDN with a bad version", probe(cdn_answer("1.2.3"), store_answer("1.2.3.4")),
       "store 1.2.3.4 cdn(-,\"e1\") store(1.2.3.4) degraded ostrel: missing version metadata"},
      {"Store failed", probe(cdn_answer("1.2.3.4"), std::unexpected(k_store_failure)),
       "ostrel 1.2.3.4 cdn(1.2.3.4,\"e1\") no-store degraded store: unreachable"},
      {"Store without version", probe(cdn_answer("1.2.3.4"), unparsable),
       "ostrel 1.2.3.4 cdn(1.2.3.4,\"e1\") no-store degraded store: unavailable"},
      {"neither has a version", probe(cdn_answer(std::nullopt), std::unexpected(std::string("Timeout was reached"))),
       "cdn without version \"e1\" store degraded: timed out"},
      {"both failed", probe(std::unexpected(k_404), std::unexpected(k_store_failure)), "both failed: HTTP 404 / unreachable"},
      {"CDN failed, Store without version", probe(std::unexpected(k_404), unparsable), "both failed: HTTP 404 / unavailable"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(choose_source(c.probe, true)), c.expected) << c.what;

  const auto chinese = choose_source(probe(std::unexpected(std::string("x")), unparsable), false);
  EXPECT_EQ(std::get<BothFailed>(chinese).cdn_reason, "暂不可达");
  EXPECT_EQ(std::get<BothFailed>(chinese).store_reason, "不可用");
}

TEST(ClassifySourceError, Table) {
  struct Case {
    std::string text;
    std::string english, chinese;
  };
  const std::vector<Case> cases = {
      {"request to a failed: Timeout was reached", "timed out", "连接超时"},
      {"Connection timed out after 10001 ms", "timed out", "连接超时"},
      {"Timeout while reading HTTP 503 body", "timed out", "连接超时"},  // the time-out rule comes first
      {"HTTP 404", "HTTP 404", "HTTP 404"},
      {"网络连接失败 无法连接到官方下载源（DisplayCatalog HTTP 503）。请检查网络或代理后重试。", "HTTP 503", "HTTP 503"},
      {"Network connection failed Unable to reach the official CDN (SFS select HTTP 429). Check", "HTTP 429", "HTTP 429"},
      {"HTTP code 407 from proxy after HTTP 502", "HTTP 502", "HTTP 502"},  // the first "HTTP " followed by a digit
      {"Received HTTP code 407 from proxy", "unreachable", "暂不可达"},
      {"Microsoft Store catalog and delivery service are temporarily out of sync x", "catalog syncing", "目录同步中"},
      {"微软商店目录与分发服务版本暂未同步，请稍后重试 x", "catalog syncing", "目录同步中"},
      {"微软商店目录与分发文件哈希不一致（可能正在发版同步中） x", "catalog syncing", "目录同步中"},
      {"probe panicked", "unreachable", "暂不可达"},
      {"", "unreachable", "暂不可达"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_source_error(c.text, true), c.english) << c.text;
    EXPECT_EQ(classify_source_error(c.text, false), c.chinese) << c.text;
  }
}

TEST(PackageSource, KeysAndLabels) {
  EXPECT_EQ(source_key(PackageSource::ostrel), "ostrel");
  EXPECT_EQ(source_key(PackageSource::store), "store");
  EXPECT_EQ(source_label(PackageSource::ostrel), "Ostrel CDN");
  EXPECT_EQ(source_label(PackageSource::store), "Microsoft Store");
  EXPECT_EQ(source_long_label(PackageSource::ostrel), "Ostrel CDN · " + std::string(net::k_vendor_cdn_host));
  EXPECT_EQ(source_long_label(PackageSource::store), "Microsoft Store · " + std::string(net::k_store_download_host));
}

}  // namespace
}  // namespace qn::sources
