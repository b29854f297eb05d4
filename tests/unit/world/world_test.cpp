/*
 * Starts the simulated servers inside the test process and talks to them over real HTTPS, under
 * the host names a client would use. The base scenario gives two packages, a CDN, a store and one
 * extra host, and tests add faults to it or alter the document before starting. Answers are
 * compared with the package files on disk and with the world's own log of requests. Both the fault
 * counters and the log depend on the order of requests, so adding or moving a fetch can change
 * later expectations.
 */
#include "world.hpp"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "file_io.hpp"
#include "https_fetch.hpp"
#include "msix_signature.hpp"
#include "network_routes.hpp"
#include "sim_store.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"
#include "trusted_roots.hpp"

namespace qn::world {
namespace {

using nlohmann::json;
using test::fetch;
using test::fetch_url;

constexpr const char* k_content_id = "6b7ea0a6-7a1b-4a5e-9a25-3f1c0e3a5d11";
// Both packages have exactly this size. The byte ranges in the tests are written out against it:
// the last valid offset is 299999.
constexpr std::uint64_t k_size = 300000;

const std::string k_cdn = "https://pavik-cdn.ostrel.invalid";
const std::string k_x64 = k_cdn + "/pavik-app-prod/Quillon-x64.msix";
const std::string k_catalog = "https://displaycatalog.mp.microsoft.com/v7.0/products/9QHV4MBT7RXN?market=US&languages=en-US";
const std::string k_content = std::string("https://sfs.store-content.invalid/api/v2/contents/storeapps/namespaces/default/names/") + k_content_id;

// The x64 entry has a fixed ETag, so conditional requests can be written by hand; its quotes are
// part of the value. The arm64 entry sets its version to null to test an answer without that
// header.
json scenario(json faults = json::array()) {
  return {
      {"packages",
       {{"x64", {{"build", {{"version", "2.4.0.0"}, {"arch", "x64"}, {"size", k_size}}}}},
        {"arm64", {{"build", {{"version", "2.3.0.0"}, {"arch", "arm64"}, {"size", k_size}}}}}}},
      {"cdn", {{"x64", {{"package", "x64"}, {"etag", "\"v1\""}}}, {"arm64", {{"package", "arm64"}, {"version", nullptr}}}}},
      {"store",
       {{"catalog", {{{"package", "x64"}, {"content_id", k_content_id}}}},
        {"content", {{k_content_id, {{"version", "1.0.0.1"}, {"files", {{{"package", "x64"}}}}}}}}}},
      {"extra_hosts", {"evil.example.invalid"}},
      {"faults", faults},
  };
}

class WorldTest : public ::testing::Test {
 protected:
  // On failure this records the error and returns null, so each test asserts the pointer before
  // using it. All worlds of a test share one root directory, which is why a test that starts
  // several stops each before the next. The lifetime of 60 seconds ends a world that a test fails
  // to stop.
  std::unique_ptr<World> start(json document = scenario(), std::optional<std::filesystem::path> machine = std::nullopt) {
    World::Options options;
    options.root = dir_ / "world";
    options.scenario = std::move(document);
    options.machine = std::move(machine);
    options.lifetime = std::chrono::seconds(60);
    auto world = World::start(std::move(options));
    EXPECT_TRUE(world.has_value()) << world.error();
    return world ? std::move(*world) : nullptr;
  }

  // Reads the built file itself as the reference for served bodies. The key must name a package of
  // the scenario, since the result is dereferenced unchecked.
  std::string package_bytes(const World& world, const std::string& key) {
    return test::read_file(world.package(key)->path);
  }

  test::TempDir dir_;
};

// A POST with an empty string still sends a body of length zero, as the file list requests below
// do.
test::Fetched post(const World& world, const std::string& url, std::string body) {
  test::FetchRecipe recipe;
  recipe.method = "POST";
  recipe.url = url;
  recipe.headers = {"Content-Type: application/json"};
  recipe.body = std::move(body);
  return fetch(world, recipe);
}

TEST_F(WorldTest, TheCdnAnswersHeadWithVersionSizeAndEtagUnderItsRealName) {
  auto world = start();
  ASSERT_TRUE(world);
  test::FetchRecipe head;
  head.method = "HEAD";
  head.url = k_x64;
  const auto answer = fetch(*world, head);
  ASSERT_EQ(answer.code, CURLE_OK) << answer.error;
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("x-ms-meta-package_version"), "2.4.0.0");
  EXPECT_EQ(answer.header("content-length"), std::to_string(k_size));
  EXPECT_EQ(answer.header("etag"), "\"v1\"");
  EXPECT_EQ(answer.header("accept-ranges"), "bytes");

  head.url = k_cdn + "/pavik-app-prod/Quillon-arm64.msix";
  const auto arm = fetch(*world, head);
  EXPECT_EQ(arm.status, 200);
  // The null version in the scenario removes the header and does not send an empty one.
  EXPECT_FALSE(arm.header("x-ms-meta-package_version").has_value());

  const auto records = world->requests();
  // The log holds one record per request in order of arrival, here the two HEAD requests.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].endpoint, "cdn.head");
  EXPECT_EQ(records[0].host, "pavik-cdn.ostrel.invalid");
  // SNI comes from the TLS handshake and the host from the HTTP request, so the two are recorded
  // separately.
  EXPECT_EQ(records[0].sni, "pavik-cdn.ostrel.invalid");
}

TEST_F(WorldTest, TheCdnServesWholeAndRangedBodiesAndRefusesRangesPastTheEnd) {
  auto world = start();
  ASSERT_TRUE(world);
  const std::string bytes = package_bytes(*world, "x64");

  const auto whole = fetch_url(*world, k_x64);
  ASSERT_EQ(whole.code, CURLE_OK) << whole.error;
  EXPECT_EQ(whole.body, bytes);

  // The end lies past the file and is cut to the last offset: 299990 to 299999, ten bytes.
  const auto clamped = fetch_url(*world, k_x64, {"Range: bytes=299990-999999999"});
  EXPECT_EQ(clamped.status, 206);
  EXPECT_EQ(clamped.header("content-range"), "bytes 299990-299999/300000");
  EXPECT_EQ(clamped.body, bytes.substr(299990));

  // If-Range matches the current ETag, so the range is honoured and bytes 1000 to 299999 follow.
  const auto resumed = fetch_url(*world, k_x64, {"Range: bytes=1000-", "If-Range: \"v1\""});
  EXPECT_EQ(resumed.status, 206);
  EXPECT_EQ(resumed.body, bytes.substr(1000));

  // With an outdated ETag the range is dropped and the whole file comes with 200. A client that
  // resumes must check the status before it appends to what it has.
  const auto changed = fetch_url(*world, k_x64, {"Range: bytes=1000-", "If-Range: \"v0\""});
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body, bytes);

  // Offset 300000 is one past the last byte, and 9-3 ends before it starts. Both get 416 with an
  // empty body and the total size after the asterisk.
  for (const char* range : {"Range: bytes=300000-", "Range: bytes=9-3"}) {
    const auto refused = fetch_url(*world, k_x64, {range});
    EXPECT_EQ(refused.status, 416) << range;
    EXPECT_EQ(refused.header("content-range"), "bytes */300000") << range;
    EXPECT_TRUE(refused.body.empty()) << range;
  }

  const auto unchanged = fetch_url(*world, k_x64, {"If-None-Match: \"v1\""});
  EXPECT_EQ(unchanged.status, 304);
}

TEST_F(WorldTest, TheTlsCheckIsRealAndHostsAreToldApart) {
  auto world = start();
  ASSERT_TRUE(world);
  test::FetchRecipe untrusted;
  untrusted.url = k_x64;
  untrusted.trust_world_ca = false;
  // Without the world's CA the transfer must fail in TLS, which shows that the other tests pass
  // because of a verified certificate.
  EXPECT_NE(fetch(*world, untrusted).code, CURLE_OK);

  // The catalogue's path on the CDN's host is nothing.
  EXPECT_EQ(fetch_url(*world, k_cdn + "/v7.0/products/9QHV4MBT7RXN?market=US").status, 404);
  // The extra host is routed and completes TLS, so this is a real 404 and not a connection error.
  // The CDN's path means nothing there.
  EXPECT_EQ(fetch_url(*world, "https://evil.example.invalid/pavik-app-prod/Quillon-x64.msix").status, 404);
}

TEST_F(WorldTest, TheLicenceFileIsServedUnlessTheScenarioRemovesIt) {
  auto world = start();
  ASSERT_TRUE(world);
  const auto licence = fetch_url(*world, k_cdn + "/pavik-app-prod/Quillon-License.xml");
  EXPECT_EQ(licence.status, 200);
  EXPECT_NE(licence.body.find("<License"), std::string::npos);

  json without = scenario();
  // Null removes the licence, while the base scenario gets one by leaving the member out. The
  // change reaches the running world through set_scenario, without a restart.
  without["cdn"]["license"] = nullptr;
  ASSERT_TRUE(world->set_scenario(without).has_value());
  EXPECT_EQ(fetch_url(*world, k_cdn + "/pavik-app-prod/Quillon-License.xml").status, 404);
}

TEST_F(WorldTest, TheStoreAnswersCatalogueSelectAndFileListFromTheScenario) {
  auto world = start();
  ASSERT_TRUE(world);
  const auto package = *world->package("x64");

  const auto catalog = fetch_url(*world, k_catalog);
  ASSERT_EQ(catalog.status, 200) << catalog.error;
  const json product = json::parse(catalog.body)["Product"];
  EXPECT_EQ(product["ProductId"], "9QHV4MBT7RXN");
  // The client's path to the package details: first availability, its SKU, first package. The
  // content id found there under WuCategoryId is what the select and file list requests are then
  // made for.
  const json item = product["DisplaySkuAvailabilities"][0]["Sku"]["Properties"]["Packages"][0];
  EXPECT_EQ(item["PackageFullName"], "Ostrel.Pavik_2.4.0.0_x64__7h3mwtk5r9fe1");
  EXPECT_EQ(item["Architectures"], json::array({"x64"}));
  EXPECT_EQ(item["FulfillmentData"]["WuCategoryId"], k_content_id);
  // The world keeps the digest in hex while the store's answers carry it in base64, so it is
  // converted before comparing.
  EXPECT_EQ(item["Hash"], hex_to_base64(package.sha256));
  EXPECT_EQ(item["MaxDownloadSizeInBytes"], k_size);
  EXPECT_EQ(fetch_url(*world, "https://displaycatalog.mp.microsoft.com/v7.0/products/9XXXXXXXXXXX?market=US").status, 404);

  const auto select = post(*world, k_content + "/versions/latest?action=select", "{\"TargetingAttributes\":{}}");
  ASSERT_EQ(select.status, 200);
  EXPECT_EQ(json::parse(select.body)["ContentId"]["Version"], "1.0.0.1");

  const auto files = post(*world, k_content + "/versions/1.0.0.1/files?action=GenerateDownloadInfo", "");
  ASSERT_EQ(files.status, 200);
  const json entry = json::parse(files.body)[0];
  EXPECT_EQ(entry["FileMoniker"], "Ostrel.Pavik_2.4.0.0_x64__7h3mwtk5r9fe1");
  EXPECT_EQ(entry["SizeInBytes"], k_size);
  EXPECT_EQ(entry["Hashes"]["Sha256"], hex_to_base64(package.sha256));
  EXPECT_EQ(entry["Url"], world->delivery_url(k_content_id, 0));
  // Only the version that select returned has a file list.
  EXPECT_EQ(post(*world, k_content + "/versions/0.0.0.9/files?action=GenerateDownloadInfo", "").status, 404);

  // A range of one byte is enough to learn the full size, from the number after the slash.
  const auto delivered = fetch_url(*world, entry["Url"].get<std::string>(), {"Range: bytes=0-0"});
  EXPECT_EQ(delivered.status, 206);
  EXPECT_EQ(delivered.header("content-range"), "bytes 0-0/300000");
  const auto records = world->requests();
  // Index 2 is the select request: the catalogue query and the one for an unknown product come
  // first, as 404 answers are logged too. Another request added above would shift it.
  EXPECT_EQ(records[2].headers.at("Content-Type"), "application/json");
  EXPECT_EQ(records[2].body, "{\"TargetingAttributes\":{}}");
  EXPECT_EQ(records.back().endpoint, "delivery");
}

TEST_F(WorldTest, APlainHttpDeliveryAddressIsServedOnItsHttpsCounterpart) {
  json document = scenario();
  // The address is given with plain HTTP and "plain" in the host name. The world has to serve it
  // over HTTPS with "secure" in that place, and path and query stay as they are.
  document["store"]["content"][k_content_id]["files"][0]["url"] =
      "http://edge7.tlu.plain.dl.delivery.store-cdn.invalid/filestreamingservice/files/abc?P1=1";
  auto world = start(document);
  ASSERT_TRUE(world);
  const auto hosts = world->hosts();
  // The derived host must be listed by the world as well, since the routes for the client are
  // built from what it serves.
  EXPECT_NE(std::find(hosts.begin(), hosts.end(), "edge7.tlu.secure.dl.delivery.store-cdn.invalid"), hosts.end());
  const auto answer =
      fetch_url(*world, "https://edge7.tlu.secure.dl.delivery.store-cdn.invalid/filestreamingservice/files/abc?P1=1");
  EXPECT_EQ(answer.status, 200) << answer.error;
  EXPECT_EQ(answer.body, package_bytes(*world, "x64"));
}

TEST_F(WorldTest, StoreFaultsChangeTheAnswersThatTheyHit) {
  // Each fault counts only the requests that match it, so the CN query does not use up the single
  // US fault. The "body" fault sends JSON that breaks off after a colon.
  auto world = start(scenario({
      {{"endpoint", "catalog"}, {"market", "CN"}, {"kind", "status"}, {"status", 503}},
      {{"endpoint", "catalog"}, {"market", "US"}, {"kind", "json"}, {"set", {{"/Product/ProductId", "9WRONGWRONG1"}}},
       {"drop", {"/Product/DisplaySkuAvailabilities/0/Sku/Properties/Packages/0/Hash"}}, {"times", 1}},
      {{"endpoint", "content.select"}, {"kind", "body"}, {"body", "{\"ContentId\": "}},
      {{"endpoint", "delivery"}, {"kind", "status"}, {"status", 403}, {"times", 2}},
      {{"endpoint", "content.files"}, {"kind", "redirect"}, {"location", "https://evil.example.invalid/list"}},
  }));
  ASSERT_TRUE(world);
  EXPECT_EQ(fetch_url(*world, "https://displaycatalog.mp.microsoft.com/v7.0/products/9QHV4MBT7RXN?market=CN").status, 503);
  const json changed = json::parse(fetch_url(*world, k_catalog).body)["Product"];
  EXPECT_EQ(changed["ProductId"], "9WRONGWRONG1");
  EXPECT_FALSE(changed["DisplaySkuAvailabilities"][0]["Sku"]["Properties"]["Packages"][0].contains("Hash"));
  // The fault had times 1, so the second US query gets the true product again.
  EXPECT_EQ(json::parse(fetch_url(*world, k_catalog).body)["Product"]["ProductId"], "9QHV4MBT7RXN");

  const auto broken = post(*world, k_content + "/versions/latest?action=select", "{}");
  // Parsing without exceptions turns the broken text into a discarded value.
  EXPECT_TRUE(json::parse(broken.body, nullptr, false).is_discarded());

  const auto moved = post(*world, k_content + "/versions/1.0.0.1/files?action=GenerateDownloadInfo", "");
  // The test client does not follow redirects, so the 302 and its target can be checked without a
  // request to the other host.
  EXPECT_EQ(moved.status, 302);
  EXPECT_EQ(moved.header("location"), "https://evil.example.invalid/list");

  const std::string url = *world->delivery_url(k_content_id, 0);
  // Two refusals use up the fault; the third request for the same address gets the whole package.
  EXPECT_EQ(fetch_url(*world, url).status, 403);
  EXPECT_EQ(fetch_url(*world, url).status, 403);
  EXPECT_EQ(fetch_url(*world, url).body, package_bytes(*world, "x64"));
}

// Each case gives the fault, the request headers, whether libcurl should call the transfer
// complete, the status and the body size. For a completed transfer the size is exact, for a broken
// one it is the upper limit. A connection closed before any answer leaves the status at 0. Short
// and reset bodies still show 200, because the headers had already arrived, so a client cannot
// rely on the status alone.
TEST_F(WorldTest, TransferFaultsBreakTheBodyAsANetworkWould) {
  struct Case {
    const char* name;
    json fault;
    std::vector<std::string> headers;
    bool transfer_ok;
    long status;
    std::size_t body_size;
  };
  const Case cases[] = {
      {"connection closed before an answer", {{"kind", "close"}}, {}, false, 0, 0},
      {"short body", {{"kind", "short"}, {"at", 100000}}, {}, false, 200, 100000},
      {"reset during the body", {{"kind", "reset"}, {"at", 65536}}, {}, false, 200, 65536},
      {"200 in place of 206", {{"kind", "ignore_range"}}, {"Range: bytes=100-"}, true, 200, k_size},
      {"206 with a wrong start", {{"kind", "range_start"}, {"shift", 10}}, {"Range: bytes=100-199"}, true, 206, 100},
      {"a stall that ends", {{"kind", "stall"}, {"at", 1000}, {"ms", 50}}, {}, true, 200, k_size},
      {"a rate limit", {{"kind", "rate"}, {"bytes_per_second", 20000000}}, {}, true, 200, k_size},
      {"412", {{"kind", "status"}, {"status", 412}}, {"Range: bytes=5-"}, true, 412, 0},
  };
  for (const auto& c : cases) {
    json fault = c.fault;
    // The table leaves out the endpoint because it is the same for all cases, and it has to be set
    // before the scenario is built.
    fault["endpoint"] = "cdn.get";
    // A new world per case gives fresh fault counters and keeps the cases apart.
    auto world = start(scenario({fault}));
    ASSERT_TRUE(world);
    const auto answer = fetch_url(*world, k_x64, c.headers);
    // The wrong range start counts as a complete transfer: 100 bytes were asked for and 100 came.
    // Noticing the shift is left to whoever reads Content-Range. The rate case needs about 15 ms,
    // 300,000 bytes at 20,000,000 per second.
    EXPECT_EQ(answer.code == CURLE_OK, c.transfer_ok) << c.name << ": " << answer.error;
    EXPECT_EQ(answer.status, c.status) << c.name;
    // A reset may throw away bytes the client had not read yet.
    if (c.transfer_ok) {
      EXPECT_EQ(answer.body.size(), c.body_size) << c.name;
    } else {
      EXPECT_LE(answer.body.size(), c.body_size) << c.name;
    }
    world->stop();
  }
}

TEST_F(WorldTest, TheEtagCanChangeOrVanishFromSomeRequestOn) {
  // Each fault counts requests on its own. The first passes one request and acts on the second;
  // the second passes two and acts from the third on. The three fetches below therefore see "v1",
  // "v2" and no ETag.
  auto world = start(scenario({{{"endpoint", "cdn.package"}, {"kind", "etag"}, {"value", "\"v2\""}, {"skip", 1}, {"times", 1}},
                               {{"endpoint", "cdn.package"}, {"kind", "etag"}, {"value", nullptr}, {"skip", 2}}}));
  ASSERT_TRUE(world);
  EXPECT_EQ(fetch_url(*world, k_x64, {"Range: bytes=0-0"}).header("etag"), "\"v1\"");
  const auto changed = fetch_url(*world, k_x64, {"Range: bytes=10-", "If-Range: \"v1\""});
  EXPECT_EQ(changed.header("etag"), "\"v2\"");
  // The comparison uses the changed ETag: If-Range names "v1" but the entry now has "v2", so the
  // full file is sent in place of bytes 10 onward.
  EXPECT_EQ(changed.status, 200);
  EXPECT_FALSE(fetch_url(*world, k_x64).header("etag").has_value());
}

TEST_F(WorldTest, ItRoutesAndTrustsTheSimulatedMachine) {
  test::SimMachine machine;
  auto world = start(scenario(), machine.root());
  ASSERT_TRUE(world);
  auto network = qn::platform::sim::read_state(machine.root(), k_network_file);
  ASSERT_TRUE(network.has_value()) << network.error();
  // All hosts share one listening port. The server tells them apart by name, so each route for
  // port 443 leads to the same address.
  const std::string port = "127.0.0.1:" + std::to_string(world->port());
  for (const char* host : {"pavik-cdn.ostrel.invalid", "displaycatalog.mp.microsoft.com", "sfs.store-content.invalid",
                           "dl.delivery.store-cdn.invalid", "evil.example.invalid"}) {
    EXPECT_EQ((*network)["routes"][std::string(host) + ":443"], port) << host;
  }
  EXPECT_EQ((*network)["ca_file"], world->ca_file().string());

  auto roots = load_trusted_roots(machine.root());
  ASSERT_TRUE(roots.has_value()) << roots.error();
  // Both packages use the default signer, so a single root is registered, and it must verify the
  // package.
  ASSERT_EQ(roots->size(), 1u);
  const SignatureCheck check = check_msix_signature(world->package("x64")->path, {roots->front().get()});
  EXPECT_EQ(check.status, "Valid") << check.detail;
}

TEST_F(WorldTest, ItStopsByItselfAfterItsLifetime) {
  // Built without the fixture's helper, which would set 60 seconds. No scenario is given either,
  // as only the lifetime matters here.
  World::Options options;
  options.root = dir_ / "world";
  options.lifetime = std::chrono::seconds(1);
  auto world = World::start(std::move(options));
  ASSERT_TRUE(world.has_value()) << world.error();
  // wait returns true once the world has stopped; 20 seconds only bound the test. The object
  // outlives its server, so its routes and CA file can still be used for the last fetch, which
  // must fail.
  EXPECT_TRUE((*world)->wait(std::chrono::seconds(20)));
  EXPECT_NE(fetch_url(**world, k_x64).code, CURLE_OK);
}

TEST_F(WorldTest, StoppingEndsAStallThatWouldOutlastIt) {
  // Stalling at offset 0 holds the answer after its headers and before the first body byte, for
  // two minutes unless the world is stopped.
  auto world = start(scenario({{{"endpoint", "cdn.get"}, {"kind", "stall"}, {"at", 0}, {"ms", 120000}}}));
  ASSERT_TRUE(world);
  test::Fetched answer;
  // The fetch blocks, so it runs on its own thread. It writes to answer by reference, and the join
  // must come before answer is read.
  std::thread client([&] { answer = fetch_url(*world, k_x64); });
  // Waits up to 2 seconds for the request to be logged. Stopping earlier could refuse the
  // connection, and the status would then be 0 instead of 200.
  for (int i = 0; i < 100 && world->requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  world->stop();
  client.join();
  EXPECT_NE(answer.code, CURLE_OK);
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.body.empty());
}

TEST_F(WorldTest, ANewScenarioMayNotNameHostsTheWorldDoesNotServe) {
  auto world = start();
  ASSERT_TRUE(world);
  json other = scenario();
  other["extra_hosts"] = json::array({"another.example.invalid"});
  // A running world accepts only hosts it already serves, so a scenario with a new one is refused,
  // and the message names the host.
  auto replaced = world->set_scenario(other);
  ASSERT_FALSE(replaced.has_value());
  EXPECT_NE(replaced.error().find("another.example.invalid"), std::string::npos);
  // A scenario that does not parse is refused as well. Neither attempt may leave the world half
  // changed, which the last fetch confirms.
  EXPECT_FALSE(world->set_scenario(json{{"cdn", {{"x64", {{"package", "gone"}}}}}}).has_value());
  EXPECT_EQ(fetch_url(*world, k_x64).status, 200);  // the old scenario still serves
}

}  // namespace
}  // namespace qn::world
