/*
 * Feeds JSON documents to the scenario parser and checks the defaults it fills in and the messages
 * it refuses with. A recurring rule is that an absent member and a null member mean different
 * things: absence brings the default, null removes the item. References between sections, such as
 * a cdn entry naming a package or a package naming a signer, are resolved during parsing, so a
 * dangling name is an error there and not when the world runs.
 */
#include "scenario.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn::world {
namespace {

using nlohmann::json;

// Names no signer on purpose, so that tests can see the default one being filled in.
const json k_package = {{"build", {{"version", "2.0.0.0"}, {"arch", "x64"}}}};

TEST(ParseScenario, AnEmptyScenarioServesTheDefaultLicenceAndSigner) {
  auto scenario = parse_scenario(json::object());
  ASSERT_TRUE(scenario.has_value()) << scenario.error();
  EXPECT_TRUE(scenario->packages.empty());
  ASSERT_TRUE(scenario->license.has_value());
  EXPECT_EQ(scenario->license->text, default_license_text());
  EXPECT_TRUE(scenario->signers.contains(k_default_signer));
  EXPECT_EQ(scenario->store.product_id, k_store_product_id);
}

TEST(ParseScenario, ReadsPackagesSourcesAndTheirDefaults) {
  // The three packages show the three signer cases: "new" leaves it out and gets the default,
  // "odd" names one from the document, and "bare" sets null and stays unsigned.
  const json document = {
      {"signers", {{"stranger", {{"root_subject", "CN=Elsewhere Root, O=Elsewhere"}, {"trusted", false}}}}},
      {"packages", {{"new", k_package}, {"odd", {{"build", {{"version", "1.0.0.0"}, {"arch", "arm64"}, {"signer", "stranger"}}}}},
                    {"bare", {{"build", {{"version", "1.0.0.0"}, {"arch", "x64"}, {"signer", nullptr}}}}}}},
      {"cdn", {{"x64", {{"package", "new"}, {"etag", nullptr}, {"version", "9.9.9.9"}}}, {"license", nullptr}}},
      {"store", {{"catalog", {{{"package", "new"}, {"content_id", "c1"}, {"sku", 1}, {"hash", "hex"}}}},
                 {"content", {{"c1", {{"version", "7"}, {"files", {{{"package", "new"}, {"url", "http://a.tlu.plain.x/y"}}}}}}}}}},
      {"faults", {{{"endpoint", "delivery"}, {"kind", "status"}, {"status", 403}, {"times", 1}}}},
  };
  auto scenario = parse_scenario(document);
  ASSERT_TRUE(scenario.has_value()) << scenario.error();
  EXPECT_EQ(scenario->packages.at("new").signer, k_default_signer);
  EXPECT_EQ(scenario->packages.at("odd").signer, "stranger");
  EXPECT_FALSE(scenario->packages.at("bare").signer.has_value());
  EXPECT_FALSE(scenario->signers.at("stranger").trusted);
  const CdnEntry& cdn = scenario->cdn.at("x64");
  // A null etag sets the outer optional and leaves the inner one empty, meaning that the entry
  // explicitly has no ETag. An entry without the member would have to look different.
  ASSERT_TRUE(cdn.etag.has_value());
  EXPECT_FALSE(cdn.etag->has_value());
  EXPECT_EQ(cdn.version, std::optional<std::string>("9.9.9.9"));
  // Null removes the licence, whereas the empty scenario above gets the default text.
  EXPECT_FALSE(scenario->license.has_value());
  EXPECT_EQ(scenario->store.catalog.at(0).sku, 1u);
  EXPECT_EQ(scenario->store.content.at("c1").files.at(0).url, "http://a.tlu.plain.x/y");
  EXPECT_EQ(scenario->faults.size(), 1u);
}

// The message has to name the offending member or value so that the author of a scenario can find
// it. The "x86" case shows which mistake is reported: its package "p" is not defined either, yet
// the unknown architecture key is what the message names. A package given as a file needs version
// and architecture just like a built one.
TEST(ParseScenario, RefusesMistakesWithTheirPlace) {
  const std::pair<json, const char*> cases[] = {
      {json{{"pakages", json::object()}}, "unknown member \"pakages\""},
      {json{{"cdn", {{"x64", {{"package", "missing"}}}}}}, "cdn x64 names an unknown package \"missing\""},
      {json{{"cdn", {{"x86", {{"package", "p"}}}}}}, "unknown member \"x86\""},
      {json{{"packages", {{"p", {{"build", {{"arch", "x64"}}}}}}}}, "needs \"version\" and \"arch\""},
      {json{{"packages", {{"p", {{"build", {{"version", "1.0.0.0"}, {"arch", "x64"}, {"signer", "nobody"}}}}}}}}, "unknown signer \"nobody\""},
      {json{{"packages", {{"p", {{"file", "p.msix"}}}}}}, "\"version\" and \"arch\""},
      {json{{"packages", {{"p", k_package}}}, {"store", {{"catalog", {{{"package", "p"}}}}}}}, "needs \"package\" and \"content_id\""},
      {json{{"faults", {{{"endpoint", "catalog"}, {"kind", "teleport"}}}}}, "unknown fault kind"},
      {json::array(), "must be a JSON object"},
  };
  // Parsing must return an error for every document; the array shows that this also holds when the
  // top level is no object.
  for (const auto& [document, text] : cases) {
    auto scenario = parse_scenario(document);
    ASSERT_FALSE(scenario.has_value()) << document.dump();
    EXPECT_NE(scenario.error().find(text), std::string::npos) << scenario.error();
  }
}

}  // namespace
}  // namespace qn::world
