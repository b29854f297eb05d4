#include "strict_json/record_reader.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/try.hpp"

// The record faults, beside the grammar faults of json_strict_reader.cpp:
//
// | fault                                        | text                                                      | position               |
// |----------------------------------------------|-----------------------------------------------------------|------------------------|
// | a known field given twice in one object       | duplicate field `Key`                                     | the second key's quote |
// | an array form missing required fields         | invalid length 0, expected struct Name with 11 elements   | its closing bracket    |
// | an array form with more values than fields    | invalid length 3, expected struct Name with at most 2 elements | first extra value |
// |   (of a record whose array must be complete)  | invalid length 12, expected struct Name with 11 elements  | first extra value      |
// | a record that is neither an object nor array  | invalid type: null, expected struct Name                  | start of the value     |
//
// "element" stays singular for a record of one field: "struct CatalogRoot with 1 element".

namespace qn::strict_json {
namespace {

std::string_view elements_word(std::size_t count) { return count == 1 ? "element" : "elements"; }

}  // namespace

JsonStatus read_value(JsonStrictReader& reader, std::string& out) {
  auto text = QN_TRY(reader.read_string());
  out = std::move(text);
  return {};
}

JsonStatus read_value(JsonStrictReader& reader, bool& out) {
  const auto value = QN_TRY(reader.read_bool());
  out = value;
  return {};
}

JsonStatus read_value(JsonStrictReader& reader, std::uint64_t& out) {
  const auto value = QN_TRY(reader.read_u64());
  out = value;
  return {};
}

JsonFault json_duplicate_field(const JsonKey& key) {
  return JsonFault{fmt::format("duplicate field `{}`", key.text), key.offset};
}

JsonFault json_record_too_short(std::string_view name, std::size_t found, std::size_t fields, std::size_t offset) {
  return JsonFault{
      fmt::format("invalid length {}, expected struct {} with {} {}", found, name, fields, elements_word(fields)),
      offset};
}

JsonFault json_record_too_long(std::string_view name, JsonPositional positional, std::size_t found, std::size_t fields,
                               std::size_t offset) {
  const std::string_view bound = positional == JsonPositional::every_field ? "" : "at most ";
  return JsonFault{fmt::format("invalid length {}, expected struct {} with {}{} {}", found, name, bound, fields,
                               elements_word(fields)),
                   offset};
}

JsonFault json_not_a_record(JsonStrictReader& reader, std::string_view name) {
  return reader.invalid_type(fmt::format("struct {}", name));
}

}  // namespace qn::strict_json
