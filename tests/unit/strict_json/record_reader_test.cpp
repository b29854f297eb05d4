/*
 * Checks that JSON documents are turned into plain structs by a table of fields given for each
 * struct. Two small records, one nested in the other, cover strings, flags, optional members,
 * lists and inner records. Each test passes a document to read_json_document and compares either
 * the whole resulting value or the complete fault text. A fault anywhere gives an error in place
 * of a partly filled record.
 */
#include "strict_json/record_reader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// Records of this test's own, described outside the reader's namespace as later readers will.
namespace {

using namespace qn::strict_json;

// Name is a plain string, so null is refused for it, while the optional Size takes null as absent.
struct Part {
  std::string Name;
  std::optional<std::uint64_t> Size;
  bool operator==(const Part&) const = default;
};

// Has one member of each kind under test. The default values matter, since a missing key leaves
// them untouched: an empty object must equal Sheet{}.
struct Sheet {
  std::string Title;
  std::optional<std::string> Note;
  bool Final = false;
  std::vector<std::string> Tags;
  std::vector<Part> Parts;
  std::optional<Part> Cover;
  bool operator==(const Sheet&) const = default;
};

// The type_identity argument carries the record's type, so argument-dependent lookup can find this
// overload in the record's own namespace. The tables are static because the function returns a
// reference that must outlive the call.
const JsonRecord<Part>& json_record(std::type_identity<Part>) {
  static constexpr JsonField<Part> fields[] = {
      json_field<&Part::Name>("Name"),
      json_field<&Part::Size>("Size"),
  };
  // With leading_fields the array form may stop early: ["p"] sets Name and leaves Size absent.
  // More than two elements is still a fault.
  static constexpr JsonRecord<Part> record{"Part", JsonPositional::leading_fields, fields};
  return record;
}

const JsonRecord<Sheet>& json_record(std::type_identity<Sheet>) {
  static constexpr JsonField<Sheet> fields[] = {
      json_field<&Sheet::Title>("Title"), json_field<&Sheet::Note>("Note"),   json_field<&Sheet::Final>("Final"),
      json_field<&Sheet::Tags>("Tags"),   json_field<&Sheet::Parts>("Parts"), json_field<&Sheet::Cover>("Cover"),
  };
  // With every_field the array form must hold exactly six elements, in the order of the table
  // above. Reordering that table would change what an array means.
  static constexpr JsonRecord<Sheet> record{"Sheet", JsonPositional::every_field, fields};
  return record;
}

// Takes all members by position, so a row in the table stays short and cannot silently leave one
// out.
Sheet sheet(std::string title, std::optional<std::string> note, bool final, std::vector<std::string> tags,
            std::vector<Part> parts, std::optional<Part> cover) {
  return Sheet{.Title = std::move(title),
               .Note = std::move(note),
               .Final = final,
               .Tags = std::move(tags),
               .Parts = std::move(parts),
               .Cover = std::move(cover)};
}

TEST(JsonRecordReader, ReadsObjectsAndArrays) {
  const Part bolt{.Name = "bolt", .Size = 5};
  const Part nut{.Name = "nut", .Size = std::nullopt};
  // Object and array forms may be mixed in one list: in the second row the first part is an object
  // and ["nut"] is an array, which gives a Name without a Size.
  const std::vector<std::pair<std::string, Sheet>> cases = {
      {"{}", Sheet{}},
      {R"({"Title":"t","Note":"n","Final":true,"Tags":["b","a"],"Parts":[{"Name":"bolt","Size":5},["nut"]],
           "Cover":{"Name":"bolt","Size":5}})",
       sheet("t", "n", true, {"b", "a"}, {bolt, nut}, bolt)},
      // Optional members read null as absent; missing keys keep the defaults.
      {R"({"Note":null,"Cover":null,"Parts":[{"Size":null}]})", sheet("", std::nullopt, false, {}, {Part{}}, {})},
      // Keys are matched exactly; unknown keys are skipped whatever they hold.
      {R"({"title":"x","TITLE":[1,{"a":[null]}],"Title ":true,"Title":"y","Extra":{"Title":"z"}})",
       sheet("y", {}, false, {}, {}, {})},
      // Unknown keys may repeat; only the record's own fields may not.
      {R"({"x":1,"x":2})", Sheet{}},
      // The array form in declaration order; a Part may stop early.
      {R"(["t",null,false,[],[[],["p"],["q",7]],["c"]])",
       sheet("t", {}, false, {}, {Part{}, Part{.Name = "p", .Size = {}}, Part{.Name = "q", .Size = 7}},
             Part{.Name = "c", .Size = {}})},
  };
  for (const auto& [document, expected] : cases) {
    // The assertion after this call ends the test at the first refused document, since the result
    // is dereferenced on the next check.
    const auto result = read_json_document<Sheet>(document);
    ASSERT_TRUE(result) << document << ": " << result.error();
    EXPECT_EQ(*result, expected) << document;
  }
  // Keys are compared after unescaping.
  const auto escaped = read_json_document<Sheet>(R"({"\u0054itle":"u"})");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped->Title, "u");
}

TEST(JsonRecordReader, FaultsFailTheWholeDocument) {
  // The position depends on the fault. A wrong type points at the first character of the value,
  // and a repeated field at the second key. An array that is too short points at its closing
  // bracket, so [] gives column 2. One that is too long points at the first surplus element but
  // reports the full length: eight elements for six fields give length 8 at column 28, where the
  // seventh starts.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"Title":null})", "invalid type: null, expected a string at line 1 column 10"},
      {R"({"Final":null})", "invalid type: null, expected a boolean at line 1 column 10"},
      {R"({"Final":"true"})", "invalid type: string \"true\", expected a boolean at line 1 column 10"},
      {R"({"Tags":null})", "invalid type: null, expected a sequence at line 1 column 9"},
      {R"({"Tags":"a"})", "invalid type: string \"a\", expected a sequence at line 1 column 9"},
      {R"({"Tags":["a",1]})", "invalid type: integer `1`, expected a string at line 1 column 14"},
      {R"({"Parts":[null]})", "invalid type: null, expected struct Part at line 1 column 11"},
      {R"({"Parts":[7]})", "invalid type: integer `7`, expected struct Part at line 1 column 11"},
      {R"({"Cover":true})", "invalid type: boolean `true`, expected struct Part at line 1 column 10"},
      {R"({"Cover":{"Size":-3}})", "invalid value: integer `-3`, expected u64 at line 1 column 18"},
      {"\"x\"", "invalid type: string \"x\", expected struct Sheet at line 1 column 1"},
      {"null", "invalid type: null, expected struct Sheet at line 1 column 1"},
      {R"({"Title":"a",
"Title":"b"})", "duplicate field `Title` at line 2 column 1"},
      {R"({"Parts":[{"Size":1,"Name":"a","Size":2}]})", "duplicate field `Size` at line 1 column 32"},
      {R"({"Title":"a","T\u0069tle":"b"})", "duplicate field `Title` at line 1 column 14"},
      {"[]", "invalid length 0, expected struct Sheet with 6 elements at line 1 column 2"},
      {R"(["t",null,false,[],[]])", "invalid length 5, expected struct Sheet with 6 elements at line 1 column 22"},
      {R"(["t",null,false,[],[],null,1,2])",
       "invalid length 8, expected struct Sheet with 6 elements at line 1 column 28"},
      {R"({"Cover":["a",1,"x"]})", "invalid length 3, expected struct Part with at most 2 elements at line 1 column 17"},
      {R"({"Cover":[null]})", "invalid type: null, expected a string at line 1 column 11"},
      // An unknown key's value must still be well-formed, and the rest of the document too.
      {R"({"Skip":[1,}})", "expected value at line 1 column 12"},
      {R"({"Title":"a"} [)", "trailing characters at line 1 column 15"},
      {R"({"Title":"a")", "EOF while parsing an object at line 1 column 13"},
      {"", "EOF while parsing a value at line 1 column 1"},
  };
  for (const auto& [document, outcome] : cases) {
    const auto result = read_json_document<Sheet>(document);
    ASSERT_FALSE(result) << document;
    // The error is already finished text with line and column, so it is compared directly, with no
    // reader needed to describe it.
    EXPECT_EQ(result.error(), outcome) << document;
  }
}

TEST(JsonRecordReader, ListsAtTheTopKeepTheirOrder) {
  // A list of records needs no table of its own, only that of its element. The names c, a, b would
  // show any sorting, and the space after the bracket must be accepted.
  const auto parts = read_json_document<std::vector<Part>>(R"([{"Name":"c"},{"Name":"a"},["b",2]] )");
  ASSERT_TRUE(parts) << parts.error();
  EXPECT_EQ(*parts, (std::vector<Part>{{.Name = "c", .Size = {}}, {.Name = "a", .Size = {}}, {.Name = "b", .Size = 2}}));
  EXPECT_EQ(read_json_document<std::vector<Part>>("{}").error(),
            "invalid type: map, expected a sequence at line 1 column 1");
}

}  // namespace
