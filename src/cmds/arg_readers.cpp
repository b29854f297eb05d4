/*
 * Turns values of a command's JSON body into typed C++ values, or into the full rejection text.
 * Each reader first finds its key through lookup, then checks the JSON kind without converting
 * between kinds, and wraps a bad value's description with the key and command name through
 * failure. The body is held by reference, so it must outlive the Args object and the pointers that
 * lookup returns.
 */
#include "cmds/arg_readers.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/try.hpp"

namespace qn::cmds {
namespace {

// A whole number keeps a decimal point ("1.0"), so that it never reads as an integer.
std::string float_text(double value) {
  std::string text = fmt::format("{}", value);
  // An exponent form such as "1e+20" already reads as a float, and the n catches "nan" and "inf";
  // only bare digits get the suffix.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// The JSON reader's words for what it found, as in "invalid type: string \"x\", expected a boolean".
std::string found_text(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case nlohmann::json::value_t::string:
      // The replace handler swaps invalid UTF-8 for a substitute character; the default handler
      // would throw while the error text is being built.
      return fmt::format("string {}", value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    case nlohmann::json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::array: return "sequence";
    default: return "value";
  }
}

// For a value of the wrong kind: 5 read as text gives "invalid type: integer `5`, expected a
// string".
std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found_text(value), expected);
}

// For the right kind outside its range: 300 read as a small count gives "invalid value: integer
// `300`, expected u8".
std::string invalid_value(const nlohmann::json& value, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found_text(value), expected);
}

// An integer of the JSON value within [0, max]; the failure description otherwise.
ArgResult<std::uint64_t> unsigned_within(const nlohmann::json& value, std::uint64_t max, std::string_view expected) {
  // True for signed and unsigned integers alike, but not for floats, so 1.0 is refused as a wrong
  // type although its value is whole.
  if (!value.is_number_integer()) return std::unexpected(invalid_type(value, expected));
  // A parsed non-negative number is unsigned; one built in code may be a signed one.
  const bool negative = !value.is_number_unsigned() && value.get<std::int64_t>() < 0;
  // The sign has to be tested separately: -1 converted to 64 unsigned bits is
  // 18446744073709551615, which would pass a limit of UINT64_MAX.
  if (negative || value.get<std::uint64_t>() > max) return std::unexpected(invalid_value(value, expected));
  return value.get<std::uint64_t>();
}

}  // namespace

std::string Args::failure(std::string_view key, std::string_view description) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, description);
}

// On success the pointer is never null; it points into the body or at a static JSON null. A
// required key that is present with a null value also succeeds here, and the caller's type check
// then refuses it.
ArgResult<const nlohmann::json*> Args::lookup(std::string_view key, bool required) const {
  static const nlohmann::json k_null;
  // A bytes payload has no keys, so it is refused even for an optional key.
  if (body_.is_binary()) {
    return std::unexpected(failure(
        key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command_, key)));
  }
  if (body_.is_object()) {
    auto it = body_.find(key);
    if (it != body_.end()) return &*it;
  }
  // A body that is neither binary nor an object gets here too and is treated as if the key were
  // absent.
  if (required) return std::unexpected(failure(key, fmt::format("command {} missing required key {}", command_, key)));
  return &k_null;
}

// An error from lookup already carries the key and command, so QN_TRY passes it on unchanged; only
// the type error is wrapped here.
ArgResult<std::string> Args::text(std::string_view key) const {
  auto value = QN_TRY(lookup(key, true));
  if (!value->is_string()) return std::unexpected(failure(key, invalid_type(*value, "a string")));
  return value->get<std::string>();
}

// Absent and null give an empty optional, while an empty string is kept as a value.
ArgResult<std::optional<std::string>> Args::optional_text(std::string_view key) const {
  auto value = QN_TRY(lookup(key, false));
  if (value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(failure(key, invalid_type(*value, "a string")));
  return std::optional(value->get<std::string>());
}

// Nothing is coerced: 1 and "true" are both refused.
ArgResult<bool> Args::flag(std::string_view key) const {
  auto value = QN_TRY(lookup(key, true));
  if (!value->is_boolean()) return std::unexpected(failure(key, invalid_type(*value, "a boolean")));
  return value->get<bool>();
}

ArgResult<std::optional<bool>> Args::optional_flag(std::string_view key) const {
  auto value = QN_TRY(lookup(key, false));
  if (value->is_null()) return std::optional<bool>();
  if (!value->is_boolean()) return std::unexpected(failure(key, invalid_type(*value, "a boolean")));
  return std::optional(value->get<bool>());
}

ArgResult<std::optional<std::uint8_t>> Args::optional_small_count(std::string_view key) const {
  auto value = QN_TRY(lookup(key, false));
  if (value->is_null()) return std::optional<std::uint8_t>();
  auto number = unsigned_within(*value, 255, "u8");
  // unsigned_within knows neither key nor command, so its bare description is wrapped here.
  if (!number) return std::unexpected(failure(key, number.error()));
  // The limit of 255 was checked above, so the cast loses nothing.
  return std::optional(static_cast<std::uint8_t>(*number));
}

ArgResult<std::optional<std::uint64_t>> Args::optional_large_count(std::string_view key) const {
  auto value = QN_TRY(lookup(key, false));
  if (value->is_null()) return std::optional<std::uint64_t>();
  // With this limit only negative numbers are out of range, since no 64-bit unsigned value exceeds
  // it.
  auto number = unsigned_within(*value, UINT64_MAX, "u64");
  if (!number) return std::unexpected(failure(key, number.error()));
  return std::optional(*number);
}

}  // namespace qn::cmds
