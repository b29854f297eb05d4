#include "sources/store_records.hpp"

#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn::sources {
namespace {

// A catalogue document holding one package, written as given.
std::string catalog_with_package(const std::string& package) {
  return R"({"Product":{"DisplaySkuAvailabilities":[{"Sku":{"Properties":{"Packages":[)" + package + "]}}}]}}";
}

const std::vector<CatalogPackage>& packages_of(const CatalogRoot& root, std::size_t sku = 0) {
  return root.Product.value().DisplaySkuAvailabilities.at(sku).Sku.value().Properties.value().Packages;
}

struct Failure {
  std::string document;
  std::string error;
};

TEST(StoreRecords, ReadsACatalogueDocument) {
  const std::string document = R"({
  "Product": {
    "LastModifiedDate": "2025-01-01T00:00:00Z",
    "LocalizedProperties": [{"ProductTitle": "Quillon", "Images": [{"Uri": "//x", "Width": 300, "Nested": {"a": [[[1, 2, {"b": null}]]]}}]}],
    "ProductId": "9QHV4MBT7RXN",
    "DisplaySkuAvailabilities": [
      {"Sku": {"Properties": {"Packages": [
        {
          "PackageFullName": "Ostrel.Pavik_2.4.1.0_x64__7h3mwtk5r9fe1",
          "PackageFamilyName": "Ostrel.Pavik_7h3mwtk5r9fe1",
          "PackageFormat": "Msix",
          "ResourceId": "",
          "IsResourcePackage": false,
          "Architectures": ["x64"],
          "PlatformDependencies": [{"PlatformName": "Windows.Desktop", "MinVersion": 2814750970478592}],
          "HashAlgorithm": "SHA256",
          "Hash": "q83vEjRWeJA=",
          "MaxDownloadSizeInBytes": 123456789,
          "FulfillmentData": {"ProductId": "9QHV4MBT7RXN", "WuCategoryId": "5b3a8a8e-aaaa-bbbb-cccc-0123456789ab",
                              "PackageFamilyName": "Ostrel.Pavik_7h3mwtk5r9fe1"}
        },
        ["Ostrel.Pavik_2.4.1.0_arm64__7h3mwtk5r9fe1", null, null, null, true, ["arm64", "x64"],
         [["Windows.Desktop"], []], null, null, 18446744073709551615, ["wu-2"]]
      ]}}},
      {"Sku": null},
      {"Sku": {}}
    ]
  }
}
)";
  const auto root = read_catalog_root(document);
  ASSERT_TRUE(root) << root.error();
  ASSERT_TRUE(root->Product);
  EXPECT_EQ(root->Product->ProductId, "9QHV4MBT7RXN");
  ASSERT_EQ(root->Product->DisplaySkuAvailabilities.size(), 3u);
  EXPECT_FALSE(root->Product->DisplaySkuAvailabilities[1].Sku);
  ASSERT_TRUE(root->Product->DisplaySkuAvailabilities[2].Sku);
  EXPECT_FALSE(root->Product->DisplaySkuAvailabilities[2].Sku->Properties);

  const auto& packages = packages_of(*root);
  ASSERT_EQ(packages.size(), 2u);
  const CatalogPackage& x64 = packages[0];
  EXPECT_EQ(x64.PackageFullName, "Ostrel.Pavik_2.4.1.0_x64__7h3mwtk5r9fe1");
  EXPECT_EQ(x64.PackageFamilyName, "Ostrel.Pavik_7h3mwtk5r9fe1");
  EXPECT_EQ(x64.PackageFormat, "Msix");
  EXPECT_EQ(x64.ResourceId, "");
  EXPECT_EQ(x64.IsResourcePackage, false);
  EXPECT_EQ(x64.Architectures, std::vector<std::string>{"x64"});
  ASSERT_EQ(x64.PlatformDependencies.size(), 1u);
  EXPECT_EQ(x64.PlatformDependencies[0].PlatformName, "Windows.Desktop");
  EXPECT_EQ(x64.HashAlgorithm, "SHA256");
  EXPECT_EQ(x64.Hash, "q83vEjRWeJA=");
  EXPECT_EQ(x64.MaxDownloadSizeInBytes, 123456789u);
  ASSERT_TRUE(x64.Fulfillment);
  EXPECT_EQ(x64.Fulfillment->WuCategoryId, "5b3a8a8e-aaaa-bbbb-cccc-0123456789ab");
  EXPECT_EQ(x64.Fulfillment->PackageFamilyName, "Ostrel.Pavik_7h3mwtk5r9fe1");

  const CatalogPackage& arm64 = packages[1];
  EXPECT_EQ(arm64.PackageFullName, "Ostrel.Pavik_2.4.1.0_arm64__7h3mwtk5r9fe1");
  EXPECT_FALSE(arm64.PackageFamilyName);
  EXPECT_EQ(arm64.IsResourcePackage, true);
  EXPECT_EQ(arm64.Architectures, (std::vector<std::string>{"arm64", "x64"}));
  ASSERT_EQ(arm64.PlatformDependencies.size(), 2u);
  EXPECT_EQ(arm64.PlatformDependencies[0].PlatformName, "Windows.Desktop");
  EXPECT_EQ(arm64.PlatformDependencies[1].PlatformName, "");
  EXPECT_FALSE(arm64.Hash);
  EXPECT_EQ(arm64.MaxDownloadSizeInBytes, 18446744073709551615u);
  ASSERT_TRUE(arm64.Fulfillment);
  EXPECT_EQ(arm64.Fulfillment->WuCategoryId, "wu-2");
  EXPECT_FALSE(arm64.Fulfillment->PackageFamilyName);
}

TEST(StoreRecords, CatalogueDocumentsWithoutAProduct) {
  for (const std::string document : {"{}", R"({"Product":null})", "  {\"product\": {\"ProductId\": 5}}\n", "[null]"}) {
    const auto root = read_catalog_root(document);
    ASSERT_TRUE(root) << document << ": " << root.error();
    EXPECT_FALSE(root->Product) << document;
  }
}

TEST(StoreRecords, MissingPackageValuesReadEmpty) {
  const auto root = read_catalog_root(catalog_with_package("{}"));
  ASSERT_TRUE(root) << root.error();
  ASSERT_EQ(packages_of(*root).size(), 1u);
  const CatalogPackage& package = packages_of(*root)[0];
  EXPECT_EQ(package.PackageFullName, "");
  EXPECT_TRUE(package.Architectures.empty());
  EXPECT_TRUE(package.PlatformDependencies.empty());
  EXPECT_FALSE(package.IsResourcePackage);
  EXPECT_FALSE(package.MaxDownloadSizeInBytes);
  EXPECT_FALSE(package.Fulfillment);

  const auto nulls = read_catalog_root(catalog_with_package(
      R"({"PackageFamilyName":null,"IsResourcePackage":null,"MaxDownloadSizeInBytes":null,"FulfillmentData":null,
          "Hash":null})"));
  ASSERT_TRUE(nulls) << nulls.error();
  EXPECT_FALSE(packages_of(*nulls)[0].PackageFamilyName);
  EXPECT_FALSE(packages_of(*nulls)[0].IsResourcePackage);
  EXPECT_FALSE(packages_of(*nulls)[0].MaxDownloadSizeInBytes);
  EXPECT_FALSE(packages_of(*nulls)[0].Fulfillment);
}

TEST(StoreRecords, CatalogueDocumentsThatFail) {
  const std::vector<Failure> cases = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"null", "invalid type: null, expected struct CatalogRoot at line 1 column 1"},
      {"[]", "invalid length 0, expected struct CatalogRoot with 1 element at line 1 column 2"},
      {"[null,null]", "invalid length 2, expected struct CatalogRoot with 1 element at line 1 column 7"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{\n  \"Product\": {\n    \"ProductId\": 7\n  }\n}",
       "invalid type: integer `7`, expected a string at line 3 column 18"},
      {R"({"X":)" + std::string(200, '['), "recursion limit exceeded at line 1 column 133"},
      {R"({"Product":null,"Product":null})", "duplicate field `Product` at line 1 column 17"},
      {R"({"Product":"x"})", "invalid type: string \"x\", expected struct CatalogProduct at line 1 column 12"},
      {R"({"Product":{"DisplaySkuAvailabilities":null}})",
       "invalid type: null, expected a sequence at line 1 column 40"},
      {R"({"Product":{"DisplaySkuAvailabilities":[[]]}})",
       "invalid length 0, expected struct SkuAvailability with 1 element at line 1 column 42"},
      {R"({"Product":{"DisplaySkuAvailabilities":[{"Sku":[]}]}})",
       "invalid length 0, expected struct CatalogSku with 1 element at line 1 column 49"},
      {catalog_with_package(R"({"Architectures":null})"),
       "invalid type: null, expected a sequence at line 1 column 92"},
      {catalog_with_package(R"({"IsResourcePackage":"false"})"),
       "invalid type: string \"false\", expected a boolean at line 1 column 96"},
      {catalog_with_package(R"({"MaxDownloadSizeInBytes":-1})"),
       "invalid value: integer `-1`, expected u64 at line 1 column 101"},
      {catalog_with_package(R"({"MaxDownloadSizeInBytes":1.5})"),
       "invalid type: floating point `1.5`, expected u64 at line 1 column 101"},
      {catalog_with_package(R"({"PackageFullName":null})"),
       "invalid type: null, expected a string at line 1 column 94"},
      {catalog_with_package("null"), "invalid type: null, expected struct CatalogPackage at line 1 column 75"},
      {catalog_with_package(R"({"Architectures":["x64",5]})"),
       "invalid type: integer `5`, expected a string at line 1 column 99"},
      {catalog_with_package(R"({"PlatformDependencies":[{"PlatformName":null}]})"),
       "invalid type: null, expected a string at line 1 column 116"},
      {catalog_with_package(R"({"FulfillmentData":{"WuCategoryId":null}})"),
       "invalid type: null, expected a string at line 1 column 110"},
      {catalog_with_package("[]"),
       "invalid length 0, expected struct CatalogPackage with 11 elements at line 1 column 76"},
      {catalog_with_package(R"(["a",null,null,null,null,[],[],null,null,null])"),
       "invalid length 10, expected struct CatalogPackage with 11 elements at line 1 column 120"},
  };
  for (const auto& c : cases) {
    const auto root = read_catalog_root(c.document);
    ASSERT_FALSE(root) << c.document;
    EXPECT_EQ(root.error(), c.error) << c.document;
  }
}

TEST(StoreRecords, SelectAnswers) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> readable = {
      {R"({"ContentId":{"Version":"1.2.3.4","Namespace":"default"},"Files":[]})", "1.2.3.4"},
      {R"({"ContentId":{"Version":"  9.0  "}})" "\r\n", "  9.0  "},  // read as written
      {R"({"ContentId":{}})", ""},
      {R"({"ContentId":null})", std::nullopt},
      {R"({"contentid":{"Version":"1"}})", std::nullopt},
      {"{}", std::nullopt},
      {R"([["7.1"]])", "7.1"},
      {R"([[]])", ""},
  };
  for (const auto& [document, version] : readable) {
    const auto answer = read_sfs_select_response(document);
    ASSERT_TRUE(answer) << document << ": " << answer.error();
    ASSERT_EQ(answer->ContentId.has_value(), version.has_value()) << document;
    if (version) {
      EXPECT_EQ(answer->ContentId->Version, *version);
    }
  }
  const std::vector<Failure> failing = {
      {R"({"ContentId":{},"ContentId":{}})", "duplicate field `ContentId` at line 1 column 17"},
      {R"({"ContentId":{"Version":null}})", "invalid type: null, expected a string at line 1 column 25"},
      {R"({"ContentId":{"Version":1}})", "invalid type: integer `1`, expected a string at line 1 column 25"},
      {"[]", "invalid length 0, expected struct SfsSelectResponse with 1 element at line 1 column 2"},
      {"\"1.0\"", "invalid type: string \"1.0\", expected struct SfsSelectResponse at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 1"},
  };
  for (const auto& c : failing) {
    const auto answer = read_sfs_select_response(c.document);
    ASSERT_FALSE(answer) << c.document;
    EXPECT_EQ(answer.error(), c.error) << c.document;
  }
}

TEST(StoreRecords, FileLists) {
  EXPECT_EQ(read_sfs_file_list(" [ ] ").value().size(), 0u);

  const auto files = read_sfs_file_list(R"([
    {"FileMoniker": "B_1.0.0.0_x64__k", "SizeInBytes": 10, "Url": "https://dl/b", "Hashes": {"Sha256": "YWJj", "Sha1": "x"}},
    {"FileMoniker": "A_1.0.0.0_x64__k"},
    ["C", 18446744073709551615, "https://dl/c", null],
    {"FileMoniker": "D", "Hashes": {"Sha256": null}}
  ])");
  ASSERT_TRUE(files) << files.error();
  ASSERT_EQ(files->size(), 4u);
  EXPECT_EQ((*files)[0].FileMoniker, "B_1.0.0.0_x64__k");
  EXPECT_EQ((*files)[0].SizeInBytes, 10u);
  EXPECT_EQ((*files)[0].Url, "https://dl/b");
  ASSERT_TRUE((*files)[0].Hashes);
  EXPECT_EQ((*files)[0].Hashes->Sha256, "YWJj");
  // Only a moniker: size 0, no address, no digest.
  EXPECT_EQ((*files)[1].FileMoniker, "A_1.0.0.0_x64__k");
  EXPECT_EQ((*files)[1].SizeInBytes, 0u);
  EXPECT_EQ((*files)[1].Url, "");
  EXPECT_FALSE((*files)[1].Hashes);
  EXPECT_EQ((*files)[2].FileMoniker, "C");
  EXPECT_EQ((*files)[2].SizeInBytes, 18446744073709551615u);
  EXPECT_FALSE((*files)[2].Hashes);
  ASSERT_TRUE((*files)[3].Hashes);
  EXPECT_FALSE((*files)[3].Hashes->Sha256);

  const std::vector<Failure> failing = {
      {"{}", "invalid type: map, expected a sequence at line 1 column 1"},
      {"null", "invalid type: null, expected a sequence at line 1 column 1"},
      {"[null]", "invalid type: null, expected struct SfsFileEntry at line 1 column 2"},
      {R"([{"FileMoniker":"A","SizeInBytes":null}])", "invalid type: null, expected u64 at line 1 column 35"},
      {R"([{"FileMoniker":"A","SizeInBytes":"12"}])",
       "invalid type: string \"12\", expected u64 at line 1 column 35"},
      {R"([{"FileMoniker":"A","SizeInBytes":-5}])", "invalid value: integer `-5`, expected u64 at line 1 column 35"},
      {R"([{"Url":null}])", "invalid type: null, expected a string at line 1 column 9"},
      {R"([["A",1,"u",null,"extra"]])",
       "invalid length 5, expected struct SfsFileEntry with at most 4 elements at line 1 column 18"},
      {"[] []", "trailing characters at line 1 column 4"},
  };
  for (const auto& c : failing) {
    const auto list = read_sfs_file_list(c.document);
    ASSERT_FALSE(list) << c.document;
    EXPECT_EQ(list.error(), c.error) << c.document;
  }
}

TEST(StoreRecords, BodiesPastTheSizeLimitAreRefused) {
  std::string body = "[]";
  body.resize(32u * 1024u * 1024u, ' ');
  EXPECT_TRUE(read_sfs_file_list(body));
  body += ' ';
  const auto refused = read_sfs_file_list(body);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "document larger than 33554432 bytes at line 1 column 33554433");
}

// Randomly mutated answers: every reading ends with a value or with a positioned error text,
// and a document that is not JSON at all is never read as a record.
TEST(StoreRecords, MutatedDocumentsGiveAValueOrAnError) {
  const std::vector<std::string> seeds = {
      catalog_with_package(
          R"({"PackageFullName":"P_1.0.0.0_x64__k","Architectures":["x64"],"IsResourcePackage":false,)"
          R"("MaxDownloadSizeInBytes":12,"PlatformDependencies":[{"PlatformName":"Windows.Desktop"}],)"
          R"("FulfillmentData":{"WuCategoryId":"wu"}})"),
      catalog_with_package(R"(["P",null,null,null,true,["arm64"],[[]],null,"h",1,["wu",null]])"),
      R"({"ContentId":{"Version":"1.0.0.0"}})",
      R"([{"FileMoniker":"P","SizeInBytes":5,"Url":"https://dl/p","Hashes":{"Sha256":"YWJj"}},["Q",1]])",
  };
  const std::string alphabet = "{}[],:\"\\ -.019eEtrufalsn\x7f\xc3";
  const std::regex positioned(".+ at line [0-9]+ column [0-9]+");
  std::mt19937 random(7);
  const auto pick = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound)(random); };
  int values = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string document = seeds[pick(seeds.size() - 1)];
    for (std::size_t edits = 1 + pick(2); edits > 0 && !document.empty(); --edits) {
      const std::size_t at = pick(document.size() - 1);
      switch (pick(3)) {
        case 0: document[at] = alphabet[pick(alphabet.size() - 1)]; break;
        case 1: document.insert(at, 1, alphabet[pick(alphabet.size() - 1)]); break;
        case 2: document.insert(at, document.substr(pick(at), pick(8))); break;
        default: document.erase(at, 1 + pick(4)); break;
      }
    }
    const auto check = [&](const auto& result) {
      if (result) {
        ++values;
        EXPECT_TRUE(nlohmann::json::accept(document)) << document;
      } else {
        EXPECT_TRUE(std::regex_match(result.error(), positioned)) << result.error();
      }
    };
    check(read_catalog_root(document));
    check(read_sfs_select_response(document));
    check(read_sfs_file_list(document));
  }
  EXPECT_GT(values, 100);
}

}  // namespace
}  // namespace qn::sources
