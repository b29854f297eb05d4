#include "sources/store_delivery.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "source_world.hpp"
#include "sources/store_cache.hpp"
#include "store_fixtures.hpp"

namespace qn::sources {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using test::full_name;
using test::sfs_file;

constexpr std::string_view k_content_id = "3f6a1b2c-9d8e-4f70-a1b2-c3d4e5f60718";

StorePackagePick pick_of(std::string_view version, std::string_view digest = test::k_digest_a) {
  return StorePackagePick{.package_full_name = full_name(version), .version_text = std::string(version),
                          .content_id = std::string(k_content_id), .sha256 = std::string(digest), .arch = "x64",
                          .max_download_size = 5, .elapsed_ms = 9};
}

std::string files(std::vector<json> entries) { return json(entries).dump(); }

TEST(SelectSfsFile, TheFirstEntryOfThePackageDecides) {
  store_ui_language(true);
  const auto pick = pick_of("1.2.3.4");
  const std::string name = pick.package_full_name;
  const std::string upper_spaced = "  OSTREL.PAVIK_1.2.3.4_X64__7H3MWTK5R9FE1 ";
  const std::string url = test::edge_url();
  const std::string out_of_sync = "Microsoft Store catalog and delivery service are temporarily out of sync";
  json no_digest = sfs_file(name, k_store_min_size, url);
  no_digest.erase("Hashes");
  struct Case {
    const char* what;
    std::string body;
    CmdError error;  // empty code: accepted
  };
  const std::vector<Case> cases = {
      {"other case and blanks", files({sfs_file("Other", 1, "x"), sfs_file(upper_spaced, k_store_min_size, url)}), {}},
      {"Base64 digest", files({sfs_file(name, k_store_min_size, url, "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=")}), {}},
      {"no entry", files({sfs_file(name + "x", k_store_min_size, url)}), {"STORE_SYNC_MISMATCH", out_of_sync, name}},
      {"first without digest", files({no_digest, sfs_file(name, k_store_min_size, url)}),
       {"STORE_SYNC_MISMATCH", "Microsoft SFS did not return a valid SHA-256 digest", name}},
      {"bad digest", files({sfs_file(name, k_store_min_size, url, "xyz")}),
       {"STORE_SYNC_MISMATCH", "Microsoft SFS did not return a valid SHA-256 digest", name}},
      {"other digest", files({sfs_file(name, k_store_min_size, url, test::k_digest_b)}),
       {"STORE_SYNC_MISMATCH", "Microsoft Store catalog hash does not match SFS file digest", name}},
      {"one byte too small", files({sfs_file(name, k_store_min_size - 1, url)}),
       {"STORE_BAD_SIZE", "Abnormal package size reported by Microsoft SFS", "10485759"}},
      {"untrusted address", files({sfs_file(name, k_store_min_size, "https://mirror.ostrel.invalid/x")}),
       {"STORE_UNTRUSTED_HOST", "Rejected untrusted Microsoft Store host or non-HTTPS URL", "mirror.ostrel.invalid"}},
  };
  for (const auto& c : cases) {
    auto result = select_sfs_file(c.body, pick);
    if (c.error.code.empty()) {
      ASSERT_TRUE(result) << c.what << ": " << result.error().message;
      EXPECT_EQ(*result, (StoreDownload{.package_full_name = name, .version_text = "1.2.3.4",
                                        .content_id = std::string(k_content_id), .sha256 = std::string(test::k_digest_a),
                                        .arch = "x64", .max_download_size = 5, .url = url,
                                        .display_url = test::edge_url("/files/Quillon.msix"), .size = k_store_min_size}))
          << c.what;
    } else {
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error(), c.error) << c.what;
    }
  }
  auto unreadable = select_sfs_file("{}", pick);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().code, "STORE_BAD_SFS");
  EXPECT_EQ(unreadable.error().message, "Invalid Microsoft SFS file list");
}

// The content service and the catalogue, each answering with what the test set.
struct DeliveryWorld {
  test::SourceWorld world;
  std::mutex mutex;
  int select_status = 200;
  std::string select_body = test::select_answer(" 7 ");
  int files_status = 200;
  std::vector<std::string> file_bodies;  // one per file-list request, the last repeats
  std::string catalog_body;
  std::vector<std::string> requests;

  DeliveryWorld() {
    const std::string names = "/api/v2/contents/storeapps/namespaces/default/names/";
    world.http().Post(names + R"(([^/]+)/versions/latest)", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex);
      requests.push_back(fmt::format("select {} {} [{}] [{}]", request.matches[1].str(), request.get_param_value("action"),
                                     request.get_header_value("Content-Type"), request.body));
      response.status = select_status;
      response.set_content(select_body, "application/json");
    });
    world.http().Post(names + R"(([^/]+)/versions/([^/]+)/files)", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex);
      requests.push_back(fmt::format("files {} {} {} [{}] [{}]", request.matches[1].str(), request.matches[2].str(),
                                     request.get_param_value("action"), request.get_header_value("Content-Type"),
                                     request.body));
      response.status = files_status;
      const size_t served = std::count_if(requests.begin(), requests.end(), [](auto& r) { return r.starts_with("files"); });
      response.set_content(file_bodies.empty() ? "[]" : file_bodies[std::min(served, file_bodies.size()) - 1], "application/json");
    });
    world.http().Get("/v7.0/products/(.*)", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex);
      requests.push_back("catalog");
      response.set_content(catalog_body, "application/json");
    });
    world.start();
  }
};

TEST(StoreDelivery, RequestsOfTheContentService) {
  DeliveryWorld sfs;
  sfs.file_bodies = {files({sfs_file(full_name("1.2.3.4"), 20000000, test::edge_url())})};
  auto download = fetch_sfs_files(pick_of("1.2.3.4"));
  ASSERT_TRUE(download) << download.error().hint;
  EXPECT_EQ(download->size, 20000000u);
  ASSERT_EQ(sfs.requests.size(), 2u);
  EXPECT_EQ(sfs.requests[0], fmt::format("select {} select [application/json] [{{\"TargetingAttributes\":{{}}}}]", k_content_id));
  EXPECT_EQ(sfs.requests[1], fmt::format("files {} 7 GenerateDownloadInfo [application/json] []", k_content_id));
}

TEST(StoreDelivery, ContentServiceFailures) {
  DeliveryWorld sfs;
  const auto pick = pick_of("1.2.3.4");
  sfs.select_status = 429;
  auto limited = fetch_sfs_files(pick);
  EXPECT_EQ(limited.error().code, "NETWORK_ERROR");
  EXPECT_THAT(limited.error().hint, HasSubstr("SFS select HTTP 429"));
  sfs.select_status = 200;
  for (const auto& [body, hint] : std::vector<std::pair<std::string, std::string>>{
           {test::select_answer("1..2"), "1..2"}, {test::select_answer(" . "), "."}, {"{}", ""}}) {
    sfs.select_body = body;
    EXPECT_EQ(fetch_sfs_files(pick).error(), (CmdError{"STORE_BAD_SFS", "Microsoft SFS returned an invalid content version", hint}))
        << body;
  }
  sfs.select_body = "[1,";
  EXPECT_EQ(fetch_sfs_files(pick).error().message, "Invalid Microsoft SFS version response");
  sfs.select_body = test::select_answer("7");
  sfs.files_status = 500;
  EXPECT_THAT(fetch_sfs_files(pick).error().hint, HasSubstr("SFS GenerateDownloadInfo HTTP 500"));

  // A pick whose content id cannot go into a path never leaves the machine.
  auto dotted = pick;
  dotted.content_id = ".";
  const size_t before = sfs.requests.size();
  EXPECT_EQ(fetch_sfs_files(dotted).error().code, "STORE_BAD_CATALOG");
  EXPECT_EQ(sfs.requests.size(), before);
}

TEST(StoreDelivery, OneRefreshAfterASyncMismatch) {
  DeliveryWorld sfs;
  test::FakeCacheClock clock;
  const std::string newer = full_name("1.2.3.5");
  sfs.catalog_body = test::catalog_document({{test::catalog_package(newer, test::k_digest_b)}}).dump();
  sfs.file_bodies = {files({sfs_file(full_name("1.2.3.4"), 20000000, test::edge_url(), test::k_digest_b)}),
                     files({sfs_file(newer, 30000000, test::edge_url(), test::k_digest_b)})};
  auto download = resolve_store_download("x64", pick_of("1.2.3.4"));
  ASSERT_TRUE(download) << download.error().message;
  EXPECT_EQ(download->package_full_name, newer);
  EXPECT_EQ(download->size, 30000000u);
  auto cached = read_store_cache("x64");
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->package_full_name, newer);
  EXPECT_EQ(cached->elapsed_ms, 0u);
  EXPECT_EQ(store_cache_key(*download), store_cache_key(*cached));

  // The refreshed catalogue fails: its error is the result.
  sfs.catalog_body = test::catalog_document({{}}).dump();
  sfs.file_bodies = {files({})};
  EXPECT_EQ(resolve_store_download("arm64", pick_of("1.2.3.4")).error().code, "STORE_NO_PACKAGE");
  EXPECT_FALSE(read_store_cache("arm64"));
}

TEST(StoreDelivery, OtherFailuresAreNotRefreshedAndNotCached) {
  DeliveryWorld sfs;
  test::FakeCacheClock clock;
  sfs.file_bodies = {files({sfs_file(full_name("1.2.3.4"), 100, test::edge_url())})};
  auto small = resolve_store_download("x64", pick_of("1.2.3.4"));
  EXPECT_EQ(small.error().code, "STORE_BAD_SIZE");
  EXPECT_EQ(std::count(sfs.requests.begin(), sfs.requests.end(), "catalog"), 0);
  EXPECT_FALSE(read_store_cache("x64"));

  // An architecture text the normaliser does not know: the lookup works, nothing is cached.
  sfs.file_bodies = {files({sfs_file(full_name("1.2.3.4"), 20000000, test::edge_url())})};
  ASSERT_TRUE(resolve_store_download("AMD64", pick_of("1.2.3.4")));
  EXPECT_FALSE(read_store_cache("x64"));

  // Without a pick the catalogue is asked first; run_store_resolution always asks it.
  sfs.catalog_body = test::catalog_document({{test::catalog_package(full_name("1.2.3.4"))}}).dump();
  auto refresh = run_store_resolution("x64");
  auto refreshed = refresh();
  ASSERT_TRUE(refreshed) << refreshed.error().message;
  EXPECT_EQ(std::count(sfs.requests.begin(), sfs.requests.end(), "catalog"), 1);
  EXPECT_TRUE(read_store_cache("x64"));
}

}  // namespace
}  // namespace qn::sources
