/*
 * Covers the two halves of fault handling: parsing JSON into faults, and a book that turns each
 * request into the effects to apply. The book is stateful, since asking it for effects is also
 * what counts a request against skip and times, so the order and number of calls matter in these
 * tests. Filters decide first whether a request concerns a fault. The faults that apply are then
 * merged into one set of effects.
 */
#include "faults.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn::world {
namespace {

using nlohmann::json;

// GoogleTest evaluates the streamed message only when the expectation fails, so error() is not
// called on a parsed fault. A failure is recorded and a default fault returned, which lets the
// calling test go on.
Fault fault(const json& value) {
  auto parsed = parse_fault(value);
  EXPECT_TRUE(parsed.has_value()) << parsed.error();
  return parsed.value_or(Fault{});
}

// Each case carries one mistake, and the expected text is only a part of the message, so wording
// around it may change. The misspelt "tiems" is deliberate: an unknown member must be refused, not
// ignored. "Product" is a bad pointer because a non-empty JSON pointer starts with a slash.
TEST(ParseFault, RefusesWhatItCannotDoWithAClearText) {
  const std::pair<json, const char*> cases[] = {
      {json{{"endpoint", "cdn.get"}, {"kind", "explode"}}, "unknown fault kind \"explode\""},
      {json{{"endpoint", "cdn.everything"}, {"kind", "close"}}, "unknown endpoint \"cdn.everything\""},
      {json{{"endpoint", "cdn.get"}}, "\"kind\" is required"},
      {json{{"endpoint", "cdn.get"}, {"kind", "status"}}, "\"status\" is required"},
      {json{{"endpoint", "cdn.get"}, {"kind", "status"}, {"status", 42}}, "must be an HTTP status"},
      {json{{"endpoint", "cdn.get"}, {"kind", "delay"}, {"ms", 999999}}, "above 120000 ms"},
      {json{{"endpoint", "cdn.get"}, {"kind", "close"}, {"tiems", 1}}, "unknown member \"tiems\""},
      {json{{"endpoint", "delivery"}, {"kind", "rate"}, {"bytes_per_second", 0}}, "must be above 0"},
      {json{{"endpoint", "catalog"}, {"kind", "json"}, {"drop", {"Product"}}}, "bad JSON pointer"},
  };
  for (const auto& [value, text] : cases) {
    auto parsed = parse_fault(value);
    ASSERT_FALSE(parsed.has_value()) << value.dump();
    EXPECT_NE(parsed.error().find(text), std::string::npos) << parsed.error();
  }
}

// With skip 1 and times 2 the five delivery requests get nothing, 403, 403, nothing, nothing. The
// request to another endpoint in each round must not count: if it did, the first one would use up
// the skip and the first delivery would already get 403.
TEST(FaultBook, CountsMatchingRequestsForSkipAndTimes) {
  FaultBook book({fault({{"endpoint", "delivery"}, {"kind", "status"}, {"status", 403}, {"skip", 1}, {"times", 2}})});
  const RequestFacts delivery{.endpoint = Endpoint::delivery, .arch = "x64", .market = ""};
  const RequestFacts other{.endpoint = Endpoint::cdn_get, .arch = "x64", .market = ""};
  std::vector<std::optional<int>> statuses;
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(book.effects_for(other).status.has_value());  // never counts for the fault
    statuses.push_back(book.effects_for(delivery).status);
  }
  EXPECT_EQ(statuses, (std::vector<std::optional<int>>{std::nullopt, 403, 403, std::nullopt, std::nullopt}));
}

TEST(FaultBook, FiltersByArchitectureAndMarket) {
  FaultBook book({fault({{"endpoint", "cdn.package"}, {"arch", "arm64"}, {"kind", "close"}}),
                  fault({{"endpoint", "catalog"}, {"market", "CN"}, {"kind", "status"}, {"status", 503}})});
  // The name "cdn.package" covers both the HEAD and the GET endpoint, while the architecture must
  // still match.
  EXPECT_TRUE(book.effects_for({.endpoint = Endpoint::cdn_head, .arch = "arm64", .market = ""}).close);
  EXPECT_TRUE(book.effects_for({.endpoint = Endpoint::cdn_get, .arch = "arm64", .market = ""}).close);
  EXPECT_FALSE(book.effects_for({.endpoint = Endpoint::cdn_get, .arch = "x64", .market = ""}).close);
  EXPECT_EQ(book.effects_for({.endpoint = Endpoint::catalog, .arch = "", .market = "CN"}).status, 503);
  EXPECT_FALSE(book.effects_for({.endpoint = Endpoint::catalog, .arch = "", .market = "US"}).status.has_value());
}

// Status and redirect both replace the answer, so only the first in list order takes effect and
// the location stays unset. Delay and etag merely modify an answer and are applied beside the
// winner.
TEST(FaultBook, TheFirstReplacingFaultWinsAndModifiersAddUp) {
  FaultBook book({fault({{"endpoint", "any"}, {"kind", "status"}, {"status", 500}}),
                  fault({{"endpoint", "any"}, {"kind", "redirect"}, {"location", "https://elsewhere.invalid/"}}),
                  fault({{"endpoint", "any"}, {"kind", "delay"}, {"ms", 10}}),
                  fault({{"endpoint", "any"}, {"kind", "etag"}, {"value", nullptr}})});
  const Effects effects = book.effects_for({.endpoint = Endpoint::content_files, .arch = "", .market = ""});
  EXPECT_EQ(effects.status, 500);
  EXPECT_FALSE(effects.location.has_value());
  EXPECT_EQ(effects.delay_ms, 10u);
  // The outer optional says that a fault touches the ETag, the inner one holds the new value. A
  // JSON null therefore gives a set outer and an empty inner optional, which differs from no etag
  // fault.
  ASSERT_TRUE(effects.etag.has_value());
  EXPECT_FALSE(effects.etag->has_value());  // the answer carries no ETag
}

}  // namespace
}  // namespace qn::world
