#include "core/json_document.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn::test {
namespace {

using json = nlohmann::json;

TEST(ParseJsonDocument, RefusesWhatIsNotOneBoundedDocument) {
  EXPECT_EQ(parse_json_document(R"({"a": [1, {"b": null}]})"), (json{{"a", {1, {{"b", nullptr}}}}}));
  EXPECT_EQ(parse_json_document("\xEF\xBB\xBF{}"), json::object()) << "a byte-order mark is allowed";
  for (const std::string text : {"", "  ", "{", "{} x", "{'a': 1}", "{\"a\": \"\xFF\"}", "[1,]"}) {
    EXPECT_FALSE(parse_json_document(text)) << text;
  }
  EXPECT_TRUE(parse_json_document(std::string(k_max_json_depth, '[') + std::string(k_max_json_depth, ']')));
  EXPECT_FALSE(parse_json_document(std::string(k_max_json_depth + 1, '[') + std::string(k_max_json_depth + 1, ']')));
  EXPECT_FALSE(parse_json_document(std::string(100000, '[')));
  std::string large(k_max_document_bytes - 2, ' ');
  EXPECT_TRUE(parse_json_document(large + "{}"));
  EXPECT_FALSE(parse_json_document(large + " {}"));
}

TEST(IsNonNegativeInteger, RefusesFractionsExponentsSignsAndText) {
  for (const char* text : {"0", "7", "18446744073709551615"}) EXPECT_TRUE(is_non_negative_integer(json::parse(text))) << text;
  for (const char* text : {"-5", "3.5", "3.0", "1e2", "\"3\"", "null", "true", "18446744073709551616"}) {
    EXPECT_FALSE(is_non_negative_integer(json::parse(text))) << text;
  }
  EXPECT_TRUE(is_non_negative_integer(json(5)));
  EXPECT_FALSE(is_non_negative_integer(json(-1)));
}

}  // namespace
}  // namespace qn::test
