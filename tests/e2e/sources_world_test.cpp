// The product's real HTTP clients and source choice against the loopback world over TLS.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/ui_language.hpp"
#include "net/http_client.hpp"
#include "net/service_hosts.hpp"
#include "sources/source_choice.hpp"
#include "sources/source_resolution.hpp"
#include "sources/store_delivery.hpp"
#include "support/sim_machine.hpp"
#include "world.hpp"

namespace qn {
namespace {

using nlohmann::json;
using sources::PackageSource;

// Starts a scripted world for each test and runs the product's source lookup, choice and Store
// download code against it. scenario() builds the JSON that describes both sources, start() brings
// the world up beside the simulated machine, and choose() looks up both sources and picks one.
// Source answers are cached for the whole process, so the fixture clears them first, and a test
// that replaces its world drops the x64 entries before asking again. The content id ties the
// catalogue entry, the file list and the delivery address together.
constexpr const char* k_content_id = "0c5f8f44-3c2b-4f55-9e61-1a2b3c4d5e6f";

json scenario(const std::string& cdn_version, const std::string& store_version, json faults = json::array(),
              json file = json::object(), std::uint64_t store_size = 200000) {
  // Keys in the caller's object win over the defaults. {"url": ...} is added beside "package",
  // while an empty object leaves just {"package": "store"}.
  json store_file = {{"package", "store"}};
  store_file.update(file);
  return {
      {"packages",
       {{"cdn", {{"build", {{"version", cdn_version}, {"arch", "x64"}, {"size", 200000}}}}},
        {"store", {{"build", {{"version", store_version}, {"arch", "x64"}, {"size", store_size}}}}}}},
      {"cdn", {{"x64", {{"package", "cdn"}}}}},
      {"store",
       {{"catalog", {{{"package", "store"}, {"content_id", k_content_id}}}},
        {"content", {{k_content_id, {{"version", "1.0.0.1"}, {"files", {store_file}}}}}}}},
      {"extra_hosts", {"evil.example.invalid"}},
      {"faults", faults},
  };
}

class SourcesWorldTest : public ::testing::Test {
 protected:
  SourcesWorldTest() {
    machine_.enter();
    // A proxy setting inherited from the developer's shell could carry requests away from the
    // loopback world. Both spellings are cleared because environment names are case-sensitive.
    for (const char* name : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy",
                             "NO_PROXY", "no_proxy"}) {
      ::unsetenv(name);
    }
    store_ui_language(true);
    // Tests can share one process, so answers cached by an earlier test would otherwise be taken
    // for this world's.
    sources::reset_source_caches_for_tests();
  }

  // Returns void because the ASSERT_ macros leave the function with a bare return.
  void start(json document) {
    world::World::Options options;
    // A sibling of the machine's root, which keeps the world's files out of the simulated machine.
    options.root = machine_.root().parent_path() / "world";
    options.scenario = std::move(document);
    options.machine = machine_.root();
    options.lifetime = std::chrono::seconds(60);
    auto started = world::World::start(std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    world_ = std::move(*started);
  }

  sources::SourceChoice choose() { return sources::choose_source(*sources::resolve_sources("x64"), true); }

  // Declared before the world, so it is destroyed after it: the world is gone before the machine
  // it was given.
  test::SimMachine machine_;
  std::unique_ptr<world::World> world_;
};

TEST_F(SourcesWorldTest, TheNewerSourceIsChosen) {
  start(scenario("2.4.0.0", "2.5.0.0"));
  auto probe = sources::resolve_sources("x64");
  ASSERT_TRUE(probe);
  // Each source carries its own result or error, so both are checked before their versions are
  // read.
  ASSERT_TRUE(probe->cdn) << probe->cdn.error();
  ASSERT_TRUE(probe->store) << probe->store.error();
  EXPECT_EQ(probe->cdn->version, "2.4.0.0");
  EXPECT_EQ(probe->store->version_text, "2.5.0.0");
  auto choice = sources::choose_source(*probe, true);
  ASSERT_TRUE(std::holds_alternative<sources::Chosen>(choice));
  EXPECT_EQ(std::get<sources::Chosen>(choice).source, PackageSource::store);
  EXPECT_EQ(std::get<sources::Chosen>(choice).version, "2.5.0.0");
}

TEST_F(SourcesWorldTest, TheCdnWinsWhenItIsNewer) {
  start(scenario("2.6.0.0", "2.5.0.0"));
  auto choice = choose();
  ASSERT_TRUE(std::holds_alternative<sources::Chosen>(choice));
  const auto& chosen = std::get<sources::Chosen>(choice);
  EXPECT_EQ(chosen.source, PackageSource::ostrel);
  EXPECT_EQ(chosen.version, "2.6.0.0");
  // Both sources answered, so the choice rests on version alone and nothing is reported as
  // degraded.
  EXPECT_FALSE(chosen.degraded_source.has_value());
}

// One broken source per case: "chosen" is the source expected to win, "degraded" the one expected
// to be reported as failed.
struct FallbackCase {
  const char* name;
  json faults;
  json file;
  PackageSource chosen;
  PackageSource degraded;
};

TEST_F(SourcesWorldTest, ASourceThatFailsFallsBackWithItsReason) {
  const std::vector<FallbackCase> cases = {
      {"CDN unreachable", json::array({{{"endpoint", "cdn.head"}, {"kind", "close"}}}), json::object(),
       PackageSource::store, PackageSource::ostrel},
      {"CDN answers 503", json::array({{{"endpoint", "cdn.head"}, {"kind", "status"}, {"status", 503}}}),
       json::object(), PackageSource::store, PackageSource::ostrel},
      {"catalogue answers bad JSON", json::array({{{"endpoint", "catalog"}, {"kind", "body"}, {"body", "{oops"}}}),
       json::object(), PackageSource::ostrel, PackageSource::store},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sources::invalidate_arch_caches("x64");
    // start() replaces world_ only after the new world is running, so without this reset two
    // worlds would share one root directory.
    world_.reset();
    start(scenario("2.4.0.0", "2.5.0.0", c.faults, c.file));
    auto choice = choose();
    ASSERT_TRUE(std::holds_alternative<sources::Chosen>(choice));
    const auto& chosen = std::get<sources::Chosen>(choice);
    EXPECT_EQ(chosen.source, c.chosen);
    EXPECT_EQ(chosen.degraded_source, c.degraded);
    ASSERT_TRUE(chosen.degraded_reason.has_value());
    EXPECT_FALSE(chosen.degraded_reason->empty());
  }
}

TEST_F(SourcesWorldTest, TheDeliveryLookupRefusesAnAddressOnAnUntrustedHost) {
  constexpr std::uint64_t k_store_size = 11 * 1024 * 1024;  // above the Store's size floor
  start(scenario("2.4.0.0", "2.5.0.0", json::array(), {{"url", "https://evil.example.invalid/files/pkg.msix"}},
                 k_store_size));
  auto download = sources::resolve_store_download("x64", std::nullopt);
  ASSERT_FALSE(download.has_value());
  EXPECT_EQ(download.error().code, "STORE_UNTRUSTED_HOST");
  EXPECT_EQ(download.error().hint, "evil.example.invalid");

  // The same versions and size without the foreign address must succeed, which shows that the
  // address alone caused the refusal.
  world_.reset();
  sources::invalidate_arch_caches("x64");
  start(scenario("2.4.0.0", "2.5.0.0", json::array(), json::object(), k_store_size));
  auto trusted = sources::resolve_store_download("x64", std::nullopt);
  ASSERT_TRUE(trusted.has_value()) << trusted.error().code << " " << trusted.error().hint;
  EXPECT_EQ(trusted->size, k_store_size);
  EXPECT_TRUE(trusted->display_url.starts_with("https://")) << trusted->display_url;
  EXPECT_EQ(trusted->display_url.find('?'), std::string::npos);
}

TEST_F(SourcesWorldTest, TheStoreDeliveryClientRefusesARedirectToAnUntrustedHost) {
  // The request begins at the world's own delivery address; only the redirect it answers with
  // points to the foreign host.
  start(scenario("2.4.0.0", "2.5.0.0",
                 json::array({{{"endpoint", "delivery"},
                               {"kind", "redirect"},
                               {"location", "https://evil.example.invalid/stolen.msix"}}})));
  auto url = world_->delivery_url(k_content_id, 0);
  ASSERT_TRUE(url.has_value());
  auto client = net::shared_client(net::ClientKind::store_delivery);
  ASSERT_TRUE(client) << client.error().hint;
  net::HttpRequest request;
  request.url = *url;
  auto response = (*client)->fetch(request, 1 << 20);
  ASSERT_FALSE(response.has_value());
  EXPECT_NE(response.error().find("untrusted Microsoft Store redirect target"), std::string::npos) << response.error();
  EXPECT_EQ(response.error().find("evil.example.invalid"), std::string::npos) << "a refused Location is never echoed";
  // An error alone could also come after the redirect was followed. The world's request list shows
  // that the host was never contacted.
  for (const auto& request_seen : world_->requests()) EXPECT_NE(request_seen.host, "evil.example.invalid");
}

}  // namespace
}  // namespace qn
