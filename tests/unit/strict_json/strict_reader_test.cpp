/*
 * Checks the low-level JSON reader that walks a document from front to back and stops at the first
 * fault. Some tests skip a whole value to check grammar, while others call the typed read
 * functions or step through containers by hand. A failed call returns a fault that the same reader
 * turns into text with line and column. The last test compares its verdict with a second parser on
 * thousands of altered documents.
 */
#include "strict_json/strict_reader.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn::strict_json {
namespace {

// The document read as one value of any shape: "ok" or the fault with its position.
std::string skim(std::string_view document) {
  // Skipping checks the form of the value without storing it, which makes this the way to test
  // grammar alone.
  JsonStrictReader reader(document);
  JsonStatus status = reader.skip_value();
  // Only finish notices text after the value, as in "{} {}". It runs only after a successful skip,
  // so the first fault is the one reported.
  if (status) status = reader.finish();
  return status ? "ok" : reader.describe(status.error());
}

// Used by two tables: outcome is "ok" or a fault for a skipped value, and the printed number or a
// fault for a u64 read.
struct Case {
  std::string document;
  std::string outcome;
};

TEST(JsonStrictReader, GrammarFaultsNameTheirPlace) {
  // Wording depends on what could come next. After "[1" the list is unfinished, but after "[1," a
  // value is due, so the message names a value; an object ending after its comma still names the
  // object. Lone surrogates differ too: if a second escape is present but does not pair, the first
  // escape is blamed at column 2, while a missing second escape is blamed where it should have
  // begun or gone on.
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"   ", "EOF while parsing a value at line 1 column 4"},
      {"{}", "ok"},
      {" null \n\t\r ", "ok"},
      {R"({"a":[1,-2.5e+3,true,false,null,"x",{}],"b":{"c":[]}})", "ok"},
      {"[1,2] x", "trailing characters at line 1 column 7"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"[,1]", "expected value at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[", "EOF while parsing a list at line 1 column 2"},
      {"[1", "EOF while parsing a list at line 1 column 3"},
      {"[1,", "EOF while parsing a value at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 2"},
      {R"({"a")", "EOF while parsing an object at line 1 column 5"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 6"},
      {R"({"a":1,)", "EOF while parsing an object at line 1 column 8"},
      {R"("abc)", "EOF while parsing a string at line 1 column 5"},
      {"nul", "EOF while parsing a value at line 1 column 4"},
      {"nulL", "expected ident at line 1 column 4"},
      {"True", "expected value at line 1 column 1"},
      {"'a'", "expected value at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 2"},
      {"-a", "invalid number at line 1 column 2"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 3"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e+", "EOF while parsing a value at line 1 column 4"},
      {"1ex", "invalid number at line 1 column 3"},
      {"1e400", "ok"},  // a skipped number is only checked for its form
      {"\"a\x01z\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12G4")", "invalid escape at line 1 column 6"},
      {R"("\uDC00")", "lone leading surrogate in hex escape at line 1 column 2"},
      {R"("\uD800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\uD800\n")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 2"},
      {R"("\uD83D\uDE00 \u0000 \/")", "ok"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xc0\x80\"", "invalid unicode code point at line 1 column 2"},      // overlong
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},  // a surrogate
      {"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 2"},  // past U+10FFFF
      {"\"\xe4\xb8\xad\"", "ok"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},  // no byte-order mark
      {"{\n  \"a\": [1,\n  2,,\n]}", "expected value at line 3 column 5"},
      {"[\"\xc3\xa9\", x]", "expected value at line 1 column 7"},  // columns count characters
      {"[\r\n1 x]", "expected `,` or `]` at line 2 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(skim(c.document), c.outcome) << c.document;
}

TEST(JsonStrictReader, NestingStopsPastTheLimit) {
  // Builds depth opening brackets followed by as many closing ones, a valid document whose only
  // problem can be its depth.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_EQ(skim(nested(k_json_max_depth)), "ok");
  // The fault is at the first bracket beyond the limit. Column 129 is written out and matches a
  // limit of 128, so changing k_json_max_depth means changing this text and the one for objects.
  EXPECT_EQ(skim(nested(k_json_max_depth + 1)), "recursion limit exceeded at line 1 column 129");
  std::string objects;
  for (std::size_t i = 0; i < 200; ++i) objects += R"({"a":)";
  // Each level is five characters long, so the 129th brace stands at 128 * 5 + 1 = 641. The text
  // is also unclosed, but the depth fault comes first because reading stops there.
  EXPECT_EQ(skim(objects), "recursion limit exceeded at line 1 column 641");
  // Closing brackets give the depth back.
  EXPECT_EQ(skim("[" + nested(k_json_max_depth - 1) + "," + nested(k_json_max_depth - 1) + "]"), "ok");
}

TEST(JsonStrictReader, RefusesDocumentsPastTheSizeLimit) {
  // A document of exactly the limit is accepted.
  EXPECT_TRUE(JsonStrictReader("1234").check_size(4));
  JsonStrictReader reader("ab\ncdef");
  const auto status = reader.check_size(4);
  ASSERT_FALSE(status);
  EXPECT_EQ(reader.describe(status.error()), "document larger than 4 bytes at line 2 column 2");
}

TEST(JsonStrictReader, ReadsStringsUnescaped) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("plain")", "plain"},
      {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
      {R"("\u00e9\u4E2D\ud83d\ude00")", "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {"\"\xe4\xb8\xad\x7f\"", "\xe4\xb8\xad\x7f"},
  };
  for (const auto& [document, expected] : cases) {
    JsonStrictReader reader(document);
    const auto text = reader.read_string();
    ASSERT_TRUE(text) << document << ": " << reader.describe(text.error());
    EXPECT_EQ(*text, expected);
  }
}

TEST(JsonStrictReader, ReadsNumbersAsIntegersWhereTheyFit) {
  const auto number = [](std::string_view document) {
    JsonStrictReader reader(document);
    auto value = reader.read_number();
    EXPECT_TRUE(value) << document;
    // After a failed read a default number is returned, so the remaining checks still run.
    return value.value_or(JsonNumber{});
  };
  // Comparing variants also compares which alternative is held, so the explicit types matter:
  // non-negative integers are unsigned 64-bit, negative ones signed 64-bit.
  EXPECT_EQ(number("0"), JsonNumber(std::uint64_t{0}));
  EXPECT_EQ(number("18446744073709551615"), JsonNumber(std::numeric_limits<std::uint64_t>::max()));
  // One above the largest unsigned value is no fault; it becomes a double and may lose precision.
  EXPECT_EQ(number("18446744073709551616"), JsonNumber(18446744073709551616.0));
  EXPECT_EQ(number("-1"), JsonNumber(std::int64_t{-1}));
  EXPECT_EQ(number("-9223372036854775808"), JsonNumber(std::numeric_limits<std::int64_t>::min()));
  // As a double this rounds to the same value as the line above, so only the held alternative
  // tells the two results apart.
  EXPECT_EQ(number("-9223372036854775809"), JsonNumber(-9223372036854775809.0));
  EXPECT_EQ(number("1.5"), JsonNumber(1.5));
  EXPECT_EQ(number("25e-1"), JsonNumber(2.5));
  // A value too small for a double becomes zero, unlike one too large, which is refused.
  EXPECT_EQ(number("1e-400"), JsonNumber(0.0));
  // The exponent is too long for a 64-bit integer, yet zero digits make the value zero whatever
  // the exponent says.
  EXPECT_EQ(number("0e999999999999999999999"), JsonNumber(0.0));
  // Minus zero is kept as a double because an integer would lose the sign. Since -0.0 equals 0.0,
  // only the sign bit can prove it.
  const auto negative_zero = number("-0");
  ASSERT_TRUE(std::holds_alternative<double>(negative_zero));
  EXPECT_TRUE(std::signbit(std::get<double>(negative_zero)));

  // Inside an array the number starts at column 2, which shows that the fault points at the number
  // and not at the document start.
  JsonStrictReader huge("[1e400]");
  ASSERT_TRUE(huge.begin_array());
  ASSERT_TRUE(huge.next_element());
  const auto value = huge.read_number();
  ASSERT_FALSE(value);
  EXPECT_EQ(huge.describe(value.error()), "number out of range at line 1 column 2");
}

TEST(JsonStrictReader, WrongKindsNameWhatWasFound) {
  const auto as_u64 = [](std::string_view document) {
    JsonStrictReader reader(document);
    const auto value = reader.read_u64();
    return value ? std::to_string(*value) : reader.describe(value.error());
  };
  // Kind decides, not value: 1.0 is refused although it is whole, and 18446744073709551616 is
  // described as the double it became. The position is the start of the value after white space,
  // so the string on the second line gives column 2.
  const std::vector<Case> cases = {
      {" 5 ", "5"},
      {"18446744073709551615", "18446744073709551615"},
      {"-1", "invalid value: integer `-1`, expected u64 at line 1 column 1"},
      {"-0", "invalid type: floating point `-0.0`, expected u64 at line 1 column 1"},
      {"1.5", "invalid type: floating point `1.5`, expected u64 at line 1 column 1"},
      {"1.0", "invalid type: floating point `1.0`, expected u64 at line 1 column 1"},
      {"18446744073709551616",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 1"},
      {"\n \"5\"", "invalid type: string \"5\", expected u64 at line 2 column 2"},
      {"null", "invalid type: null, expected u64 at line 1 column 1"},
      {"true", "invalid type: boolean `true`, expected u64 at line 1 column 1"},
      {"[]", "invalid type: sequence, expected u64 at line 1 column 1"},
      {"{}", "invalid type: map, expected u64 at line 1 column 1"},
      {"\"a\\tb\"", "invalid type: string \"a\\tb\", expected u64 at line 1 column 1"},
      // A syntax fault inside the value wins over its type.
      {"\"abc", "EOF while parsing a string at line 1 column 5"},
      {"nulx", "expected ident at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(as_u64(c.document), c.outcome) << c.document;

  // A quoted string in a message is cut after 64 characters, and the dots follow the closing
  // quote, so they cannot be taken for part of the text.
  const std::string long_text = "\"" + std::string(100, 'x') + "\"";
  JsonStrictReader reader(long_text);
  const auto value = reader.read_bool();
  ASSERT_FALSE(value);
  EXPECT_EQ(reader.describe(value.error()),
            "invalid type: string \"" + std::string(64, 'x') + "\"..., expected a boolean at line 1 column 1");
}

TEST(JsonStrictReader, WalksContainersInOrder) {
  // Offsets count bytes from 0: the first key's quote is at 2 and the closing bracket of the list
  // at 17.
  JsonStrictReader reader(R"( {"k": [true, "v"], "k": null} )");
  ASSERT_TRUE(reader.begin_object());
  auto key = reader.next_key();
  // Two questions in one: whether the read worked, and whether there was another key. The end of
  // an object is a success holding no key, as the last next_key call shows.
  ASSERT_TRUE(key && *key);
  EXPECT_EQ((*key)->text, "k");
  EXPECT_EQ((*key)->offset, 2u);
  ASSERT_TRUE(reader.begin_array());
  ASSERT_EQ(reader.next_element(), true);
  EXPECT_EQ(reader.read_bool(), true);
  ASSERT_EQ(reader.next_element(), true);
  EXPECT_EQ(reader.read_string(), "v");
  // Only the call that returns false takes in the closing bracket, so close_offset is asked for
  // after it and before the next key.
  ASSERT_EQ(reader.next_element(), false);
  EXPECT_EQ(reader.close_offset(), 17u);
  key = reader.next_key();  // the reader itself does not care about repeated keys
  ASSERT_TRUE(key && *key);
  EXPECT_TRUE(reader.read_null());
  key = reader.next_key();
  ASSERT_TRUE(key);
  EXPECT_FALSE(*key);
  // Accepts the space after the last brace, since white space may follow the value.
  EXPECT_TRUE(reader.finish());
}

// Whether the other parser takes the document; nothing when it cannot tell. It stops at a
// number beyond the range of a double, which this reader leaves to whoever reads the number
// (a skipped one is fine).
std::optional<bool> accepted_elsewhere(const std::string& document) {
  try {
    const auto value = nlohmann::json::parse(document);
    return !value.is_discarded();
  } catch (const nlohmann::json::parse_error&) {
    return false;
  } catch (const nlohmann::json::out_of_range&) {
    return std::nullopt;
  }
}

// Mutated documents: the reader accepts exactly the documents a well-tried JSON parser
// accepts (nothing here nests deeply), and never crashes on the others.
TEST(JsonStrictReader, AgreesWithAnotherParserOnMutatedDocuments) {
  const std::vector<std::string> seeds = {
      R"({"a":[1,-2.5e+3,true,false,null,"x\u00e9\n",{}],"b":{"c":[]}})",
      R"([{"FileMoniker":"A_1.0.0.0_x64__k","SizeInBytes":12,"Url":"https://h/p?q=1"}])",
      "{\"t\":\"\xe4\xb8\xad\\ud83d\\ude00\",\"n\":[0,-0,1e-3,18446744073709551616]}",
      "[[[[]]],{\"\":{}},\"\"]  \n",
  };
  // Mixes structural characters, pieces of numbers and literals, a control character and broken
  // UTF-8. The bytes of a byte-order mark are absent here and in the seeds; the other parser skips
  // such a mark while this reader refuses it, so the two would disagree.
  const std::string alphabet = "{}[],:\"\\ -+.0123456789eEtrufalsn\x01\x7f\xc3\xa9\xff";
  // A fixed seed makes a failure repeatable with the same standard library. Another library may
  // map the numbers differently and so produce other documents.
  std::mt19937 random(20240611);
  // The bound is included, so pick(3) gives 0 to 3 and an index needs size() - 1. On an empty
  // string that would wrap around to a huge number.
  const auto pick = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound)(random); };
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string document = seeds[pick(seeds.size() - 1)];
    // Makes one to four edits, but stops early once a document is empty, because there is no index
    // left to pick.
    for (std::size_t edits = 1 + pick(3); edits > 0 && !document.empty(); --edits) {
      const std::size_t at = pick(document.size() - 1);
      switch (pick(3)) {
        case 0: document[at] = alphabet[pick(alphabet.size() - 1)]; break;
        case 1: document.insert(at, 1, alphabet[pick(alphabet.size() - 1)]); break;
        // Removes one to four bytes; erase stops at the end of the string by itself.
        case 2: document.erase(at, 1 + pick(3)); break;
        // Cuts the document off at the chosen place, which may leave it empty.
        default: document.resize(at); break;
      }
    }
    const bool ours = skim(document) == "ok";
    const auto theirs = accepted_elsewhere(document);
    if (theirs) {
      EXPECT_EQ(ours, *theirs) << document << "\n" << skim(document);
    }
    accepted += ours ? 1 : 0;
  }
  EXPECT_GT(accepted, 100);  // the mutations must not only make garbage
}

}  // namespace
}  // namespace qn::strict_json
