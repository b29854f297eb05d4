#include "sources/store_catalog.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "source_world.hpp"
#include "store_fixtures.hpp"

namespace qn::sources {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using test::catalog_document;
using test::catalog_package;
using test::full_name;

// The full name picked from the document, or "" when no package passes.
std::string picked_name(const json& document, std::string_view arch = "x64") {
  auto root = read_catalog_root(document.dump());
  EXPECT_TRUE(root && root->Product);
  auto chosen = select_catalog_package(*root->Product, arch);
  return chosen ? chosen->package_full_name : "";
}

json with(json package, const std::string& key, json value) {
  if (value.is_null()) {
    package.erase(key);
  } else {
    package[key] = std::move(value);
  }
  return package;
}

TEST(CatalogSelection, EachPackageRuleSkipsAPackage) {
  const std::string good = full_name("1.2.3.4");
  struct Case {
    const char* what;
    json package;
    bool passes;
  };
  const json base = catalog_package(good);
  json no_fulfillment = base;
  no_fulfillment.erase("FulfillmentData");
  json other_family_fd = base;
  other_family_fd["FulfillmentData"]["PackageFamilyName"] = "Other_x";
  json bad_content = base;
  bad_content["FulfillmentData"]["WuCategoryId"] = "a/b";
  const std::vector<Case> cases = {
      {"complete", base, true},
      {"resource package", with(base, "IsResourcePackage", true), false},
      {"resource id", with(base, "ResourceId", "en-us"), false},
      {"blank resource id", with(base, "ResourceId", "  "), true},
      {"bundle", with(base, "PackageFormat", "MsixBundle"), false},
      {"MSIX in capitals", with(base, "PackageFormat", "MSIX"), true},
      {"no format", with(base, "PackageFormat", nullptr), true},
      {"X64 in capitals", with(base, "PackageFullName", "Ostrel.Pavik_1.2.3.4_X64__7h3mwtk5r9fe1"), true},
      {"amd64 part", with(base, "PackageFullName", "Ostrel.Pavik_1.2.3.4_amd64__7h3mwtk5r9fe1"), false},
      {"resource id part", with(base, "PackageFullName", "Ostrel.Pavik_1.2.3.4_x64_en-us_7h3mwtk5r9fe1"), false},
      {"three-part version", with(base, "PackageFullName", full_name("1.2.3")), false},
      {"other name", with(base, "PackageFullName", "Ostrel.Other_1.2.3.4_x64__7h3mwtk5r9fe1"), false},
      {"other publisher", with(base, "PackageFullName", "Ostrel.Pavik_1.2.3.4_x64__0000000000000"), false},
      {"other family", with(base, "PackageFamilyName", "Ostrel.Pavik_0000000000000"), false},
      {"arm64 only", with(base, "Architectures", json::array({"arm64"})), false},
      {"no architectures", with(base, "Architectures", nullptr), true},
      {"xbox only", with(base, "PlatformDependencies", json::array({{{"PlatformName", "Windows.Xbox"}}})), false},
      {"no fulfillment", no_fulfillment, false},
      {"fulfillment of another family", other_family_fd, false},
      {"bad content id", bad_content, false},
      {"sha1", with(base, "HashAlgorithm", "SHA1"), false},
      {"no hash", with(base, "Hash", nullptr), false},
      {"hash in Base64", with(base, "Hash", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="), true},
  };
  for (const auto& c : cases) {
    const std::string name = picked_name(catalog_document({{c.package}}));
    EXPECT_EQ(!name.empty(), c.passes) << c.what;
  }
}

TEST(CatalogSelection, NewestWinsAndTiesKeepDocumentOrder) {
  const json v4 = catalog_package(full_name("1.2.3.4"));
  const json v4_again = catalog_package(full_name("1.2.3.04"));
  const json v10 = catalog_package(full_name("1.2.3.10"));
  EXPECT_EQ(picked_name(catalog_document({{v4}, {v4_again}})), full_name("1.2.3.4"));
  EXPECT_EQ(picked_name(catalog_document({{v4}, {v10}})), full_name("1.2.3.10"));
  EXPECT_EQ(picked_name(catalog_document({{v10, v4}})), full_name("1.2.3.10"));

  // A name seen once is never looked at again, even when its first package failed.
  json failing = catalog_package(full_name("1.2.3.9"));
  failing["IsResourcePackage"] = true;
  json same_upper = catalog_package("OSTREL.PAVIK_1.2.3.9_X64__7H3MWTK5R9FE1");
  EXPECT_EQ(picked_name(catalog_document({{failing, v4}, {same_upper}})), full_name("1.2.3.4"));

  auto root = read_catalog_root(catalog_document({{with(catalog_package(" " + full_name("2.0.0.1") + " "), "Hash",
                                                        "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD")}})
                                    .dump());
  auto pick = select_catalog_package(*root->Product, "x64");
  ASSERT_TRUE(pick);
  EXPECT_EQ(*pick, (StorePackagePick{.package_full_name = full_name("2.0.0.1"), .version_text = "2.0.0.1",
                                     .content_id = "3f6a1b2c-9d8e-4f70-a1b2-c3d4e5f60718",
                                     .sha256 = std::string(test::k_digest_a), .arch = "x64",
                                     .max_download_size = 123456789, .elapsed_ms = 0}));
}

// The catalogue answers per market with what the test put there.
struct CatalogWorld {
  test::SourceWorld world;
  std::map<std::string, std::pair<int, std::string>> answers;  // market -> status, body
  std::vector<std::string> queries;
  std::mutex mutex;

  CatalogWorld() {
    world.http().Get("/v7.0/products/(.*)", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex);
      queries.push_back(request.target + " ua=" + request.get_header_value("User-Agent"));
      const auto market = request.get_param_value("market");
      auto it = answers.find(market);
      if (it == answers.end()) {
        // Promise more bytes than are sent: the body read fails.
        response.set_content_provider(100, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
      }
      response.status = it->second.first;
      response.set_content(it->second.second, "application/json");
    });
    world.start();
  }
};

TEST(DisplayCatalog, SecondMarketAfterAFailedFirst) {
  CatalogWorld catalog;
  catalog.answers["CN"] = {503, "busy"};
  catalog.answers["US"] = {200, catalog_document({{catalog_package(full_name("1.2.3.4"))}}).dump()};
  auto pick = query_display_catalog("x64");
  ASSERT_TRUE(pick) << pick.error().hint;
  EXPECT_EQ(pick->package_full_name, full_name("1.2.3.4"));
  EXPECT_EQ(pick->arch, "x64");
  ASSERT_EQ(catalog.queries.size(), 2u);
  EXPECT_EQ(catalog.queries[0], "/v7.0/products/9QHV4MBT7RXN?market=CN&languages=en-US ua=quillon-installer/1.9.1");
  EXPECT_EQ(catalog.queries[1], "/v7.0/products/9QHV4MBT7RXN?market=US&languages=en-US ua=quillon-installer/1.9.1");
}

TEST(DisplayCatalog, TheLastMarketsErrorIsTheResult) {
  CatalogWorld catalog;
  const auto result_with = [&](std::string cn_body, int us_status, std::string us_body) {
    catalog.answers["CN"] = {200, std::move(cn_body)};
    catalog.answers["US"] = {us_status, std::move(us_body)};
    return query_display_catalog(" X64 ");
  };
  const std::string nothing_matches = catalog_document({{catalog_package(full_name("1.2.3.4", "arm64"))}}).dump();
  EXPECT_EQ(result_with(nothing_matches, 200, nothing_matches).error(),
            (CmdError{"STORE_NO_PACKAGE", "No matching official MSIX found in Microsoft Store catalog", "x64"}));
  EXPECT_EQ(result_with(nothing_matches, 200, catalog_document({}, " 9QHV4MBT7RXX ").dump()).error(),
            (CmdError{"STORE_BAD_PRODUCT", "Store product ID mismatch", "9QHV4MBT7RXX"}));
  EXPECT_EQ(result_with(nothing_matches, 200, "{}").error(),
            (CmdError{"STORE_BAD_CATALOG", "Microsoft Store returned no product", "9QHV4MBT7RXN"}));
  auto bad_json = result_with(nothing_matches, 200, "{\"Product\": ");
  EXPECT_EQ(bad_json.error().code, "STORE_BAD_CATALOG");
  EXPECT_EQ(bad_json.error().message, "Invalid Microsoft Store catalog response");
  EXPECT_FALSE(bad_json.error().hint.empty());
  // A lower-case product id with blanks around it is the same product.
  EXPECT_TRUE(result_with(nothing_matches, 200,
                          catalog_document({{catalog_package(full_name("1.2.3.4"))}}, " 9qhv4mbt7rxn ").dump()));

  catalog.answers.erase("CN");  // the CN body breaks off
  catalog.answers["US"] = {404, "no"};
  auto network = query_display_catalog("x64");
  ASSERT_FALSE(network);
  EXPECT_EQ(network.error().code, "NETWORK_ERROR");
  EXPECT_THAT(network.error().hint, HasSubstr("DisplayCatalog HTTP 404"));

  catalog.answers["CN"] = {200, nothing_matches};
  catalog.answers["US"] = {200, nothing_matches};
  EXPECT_EQ(query_display_catalog("amd64").error(), (CmdError{"UNSUPPORTED_ARCH", "Unsupported CPU architecture", "amd64"}));
}

}  // namespace
}  // namespace qn::sources
