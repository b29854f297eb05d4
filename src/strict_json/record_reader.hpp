#pragma once
// Typed, strict reading of JSON records on top of JsonStrictReader.
//
// A record type is described once, by a `json_record(std::type_identity<T>)` function found by
// argument-dependent lookup that returns its name and fields in declaration order. The C++
// type of each member says what a missing key and a null value give:
//   std::optional<M>   missing: nullopt; null: nullopt; otherwise read as M
//   any other member   missing: the member's default; null: fails ("invalid type: null, ...")
// Members may be std::string (a JSON string), bool, std::uint64_t (a non-negative integer),
// std::vector<M> (a JSON array, order kept) or another described record.
//
// A record is read from a JSON object (keys matched exactly; unknown keys skipped with their
// value; a field given twice fails with "duplicate field `Key`") or from a JSON array of its
// field values in declaration order. Whether such an array may stop early (the missing fields
// keep their defaults) is part of the description; longer arrays always fail.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/try.hpp"
#include "strict_json/strict_reader.hpp"

namespace qn::strict_json {

template <class T>
struct JsonField {
  std::string_view key;
  JsonStatus (*read)(JsonStrictReader& reader, T& record);
};

// How short the array form of a record may be.
enum class JsonPositional {
  every_field,     // all fields must be there
  leading_fields,  // any leading part; the rest keep their defaults
};

template <class T>
struct JsonRecord {
  std::string_view name;  // as the faults name it: "struct <name>"
  JsonPositional positional;
  std::span<const JsonField<T>> fields;
};

template <class T>
concept JsonRecordType = requires {
  { json_record(std::type_identity<T>{}) } -> std::convertible_to<const JsonRecord<T>&>;
};

JsonStatus read_value(JsonStrictReader& reader, std::string& out);
JsonStatus read_value(JsonStrictReader& reader, bool& out);
JsonStatus read_value(JsonStrictReader& reader, std::uint64_t& out);

// The faults of the record forms (texts in json_record_reader.cpp).
JsonFault json_duplicate_field(const JsonKey& key);
JsonFault json_record_too_short(std::string_view name, std::size_t found, std::size_t fields, std::size_t offset);
JsonFault json_record_too_long(std::string_view name, JsonPositional positional, std::size_t found, std::size_t fields,
                               std::size_t offset);
JsonFault json_not_a_record(JsonStrictReader& reader, std::string_view name);

template <class T>
JsonStatus read_value(JsonStrictReader& reader, std::optional<T>& out) {
  const auto kind = QN_TRY(reader.peek_value());
  if (kind == JsonKind::null) {
    out.reset();
    return reader.read_null();
  }
  T value{};
  QN_TRY(read_value(reader, value));
  out = std::move(value);
  return {};
}

template <class T>
JsonStatus read_value(JsonStrictReader& reader, std::vector<T>& out) {
  const auto kind = QN_TRY(reader.peek_value());
  if (kind != JsonKind::array) return std::unexpected(reader.invalid_type("a sequence"));
  QN_TRY(reader.begin_array());
  std::vector<T> items;
  while (true) {
    const auto more = QN_TRY(reader.next_element());
    if (!more) break;
    T item{};
    QN_TRY(read_value(reader, item));
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return {};
}

namespace json_detail {

template <class T>
JsonStatus read_record_object(JsonStrictReader& reader, const JsonRecord<T>& record, T& value) {
  QN_TRY(reader.begin_object());
  std::vector<bool> seen(record.fields.size());
  while (true) {
    const auto key = QN_TRY(reader.next_key());
    if (!key) return {};
    std::size_t index = 0;
    while (index < record.fields.size() && record.fields[index].key != key->text) ++index;
    if (index == record.fields.size()) {
      QN_TRY(reader.skip_value());
      continue;
    }
    if (seen[index]) return std::unexpected(json_duplicate_field(*key));
    seen[index] = true;
    QN_TRY(record.fields[index].read(reader, value));
  }
}

template <class T>
JsonStatus read_record_array(JsonStrictReader& reader, const JsonRecord<T>& record, T& value) {
  QN_TRY(reader.begin_array());
  const std::size_t fields = record.fields.size();
  std::size_t found = 0;
  std::size_t first_extra = 0;
  while (true) {
    const auto more = QN_TRY(reader.next_element());
    if (!more) break;
    if (found < fields) {
      QN_TRY(record.fields[found].read(reader, value));
    } else {
      // Counted to the end so that the fault tells the real length.
      if (found == fields) {
        QN_TRY(reader.peek_value());
        first_extra = reader.value_offset();
      }
      QN_TRY(reader.skip_value());
    }
    ++found;
  }
  if (found > fields) return std::unexpected(json_record_too_long(record.name, record.positional, found, fields, first_extra));
  if (found < fields && record.positional == JsonPositional::every_field) {
    return std::unexpected(json_record_too_short(record.name, found, fields, reader.close_offset()));
  }
  return {};
}

}  // namespace json_detail

template <JsonRecordType T>
JsonStatus read_value(JsonStrictReader& reader, T& out) {
  const JsonRecord<T>& record = json_record(std::type_identity<T>{});
  const auto kind = QN_TRY(reader.peek_value());
  T value{};
  JsonStatus status;
  if (kind == JsonKind::object) {
    status = json_detail::read_record_object(reader, record, value);
  } else if (kind == JsonKind::array) {
    status = json_detail::read_record_array(reader, record, value);
  } else {
    return std::unexpected(json_not_a_record(reader, record.name));
  }
  if (!status) return status;
  out = std::move(value);
  return {};
}

namespace json_detail {
template <class M>
struct MemberOf;
template <class Owner, class Value>
struct MemberOf<Value Owner::*> {
  using owner = Owner;
};
}  // namespace json_detail

// One field of a record description: its JSON key and the member it fills.
template <auto Member>
constexpr JsonField<typename json_detail::MemberOf<decltype(Member)>::owner> json_field(std::string_view key) {
  using Owner = typename json_detail::MemberOf<decltype(Member)>::owner;
  return {key, [](JsonStrictReader& reader, Owner& record) { return read_value(reader, record.*Member); }};
}

// A whole document holding one value of type T, followed by nothing but white space;
// a fault comes back as its text with line and column.
template <class T>
std::expected<T, std::string> read_json_document(std::string_view body) {
  JsonStrictReader reader(body);
  T value{};
  JsonStatus status = reader.check_size();
  if (status) status = read_value(reader, value);
  if (status) status = reader.finish();
  if (!status) return std::unexpected(reader.describe(status.error()));
  return value;
}

}  // namespace qn::strict_json
