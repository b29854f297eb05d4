#include "strict_json/strict_reader.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/text_util.hpp"
#include "core/try.hpp"

// The fault texts. They reach users as hints, so they keep the wording users of strict JSON
// deserialisers already know; the position ("at line L column C") is added by `describe`.
//
// | fault                                        | text                                                            | position               |
// |----------------------------------------------|-----------------------------------------------------------------|------------------------|
// | input ends where a value belongs              | EOF while parsing a value                                       | end of input           |
// | input ends inside an array / object / string  | EOF while parsing a list / an object / a string                 | end of input           |
// | a character that cannot start a value         | expected value                                                  | that character         |
// | a misspelt true, false or null                | expected ident                                                  | first wrong character  |
// | a malformed number                            | invalid number                                                  | offending character    |
// | a number beyond the range of a double         | number out of range                                             | start of the number    |
// | a raw control character in a string           | control character (\u0000-\u001F) found while parsing a string | that character         |
// | an unknown escape or a bad hex digit          | invalid escape                                                  | that character         |
// | malformed UTF-8                               | invalid unicode code point                                      | first byte of sequence |
// | a surrogate escape without its partner        | lone leading surrogate in hex escape                            | its backslash          |
// | a high surrogate not followed by \u           | unexpected end of hex escape                                    | the character after it |
// | no colon after a key                          | expected `:`                                                    | that character         |
// | no comma or end after an element / a member   | expected `,` or `]` / expected `,` or `}`                       | that character         |
// | a key that is not a string                    | key must be a string                                            | that character         |
// | a comma before a closing bracket or brace     | trailing comma                                                  | the closing character  |
// | anything but white space after the document   | trailing characters                                             | first such character   |
// | nesting deeper than 128                       | recursion limit exceeded                                        | the opening character  |
// | a document larger than 32 MiB                 | document larger than 33554432 bytes                             | first byte past it     |
// | a value of the wrong kind                     | invalid type: <found>, expected <wanted>                        | start of the value     |
// | a negative integer where u64 is wanted        | invalid value: integer `-1`, expected u64                       | start of the value     |
//
// <found> is one of: null, boolean `true`, integer `5`, floating point `1.5`, string "text"
// (escaped like a string literal; past 64 characters cut and followed by ...), sequence, map.
// The record faults (duplicate field, invalid length) are listed in json_record_reader.cpp.

namespace qn::strict_json {
namespace {

constexpr std::size_t k_shown_string_chars = 64;

JsonFault fault_at(std::size_t offset, std::string what) { return JsonFault{std::move(what), offset}; }

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the well-formed UTF-8 sequence at `pos`, or 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF are not well-formed).
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) -> unsigned {
    return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0u;
  };
  const auto continuation = [](unsigned b, unsigned low = 0x80, unsigned high = 0xBF) {
    return b >= low && b <= high;
  };
  const unsigned lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(byte(1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(byte(1), low, high) && continuation(byte(2)) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(byte(1), low, high) && continuation(byte(2)) && continuation(byte(3)) ? 4 : 0;
  }
  return 0;
}

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Whether a number that a double cannot hold is too large (rather than too close to zero):
// the decimal exponent of its first significant digit decides. Only called for valid JSON
// numbers beyond the double range, where that exponent is far from zero.
bool magnitude_overflows(std::string_view literal) {
  std::size_t i = literal.starts_with('-') ? 1 : 0;
  long long exponent = -1;
  bool significant = false;
  for (; i < literal.size() && is_digit(static_cast<unsigned char>(literal[i])); ++i) {
    significant = significant || literal[i] != '0';
    if (significant) ++exponent;
  }
  if (!significant && i < literal.size() && literal[i] == '.') {
    for (++i; i < literal.size() && literal[i] == '0'; ++i) --exponent;
  }
  const std::size_t e = literal.find_first_of("eE");
  if (e != std::string_view::npos) {
    std::size_t j = e + 1;
    const bool negative = j < literal.size() && literal[j] == '-';
    if (j < literal.size() && (literal[j] == '-' || literal[j] == '+')) ++j;
    long long value = 0;
    for (; j < literal.size(); ++j) value = std::min(value * 10 + (literal[j] - '0'), 1'000'000'000LL);
    exponent += negative ? -value : value;
  }
  return exponent > 0;
}

JsonResult<JsonNumber> number_from_literal(std::string_view literal, std::size_t offset) {
  const char* first = literal.data();
  const char* last = first + literal.size();
  const bool integral = literal.find_first_of(".eE") == std::string_view::npos;
  const bool negative = literal.starts_with('-');
  if (integral && !negative) {
    std::uint64_t value = 0;
    if (std::from_chars(first, last, value).ec == std::errc{}) return value;
  } else if (integral && literal != "-0") {
    std::int64_t value = 0;
    if (std::from_chars(first, last, value).ec == std::errc{}) return value;
  }
  double value = 0;
  const auto result = std::from_chars(first, last, value);
  if (result.ec == std::errc::result_out_of_range) {
    if (magnitude_overflows(literal)) return std::unexpected(fault_at(offset, "number out of range"));
    return negative ? -0.0 : 0.0;
  }
  if (result.ec != std::errc{} || result.ptr != last) return std::unexpected(fault_at(offset, "invalid number"));
  return value;
}

std::string format_float(double value) {
  std::string text = fmt::format("{}", value);
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

std::string shown_string(std::string_view text) {
  std::size_t end = 0;
  std::size_t chars = 0;
  while (end < text.size() && chars < k_shown_string_chars) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    ++chars;
  }
  std::string shown = "string " + debug_quote(text.substr(0, end));
  if (end < text.size()) shown += "...";
  return shown;
}

}  // namespace

JsonStatus JsonStrictReader::check_size(std::size_t limit) const {
  if (text_.size() <= limit) return {};
  return std::unexpected(fault_at(limit, fmt::format("document larger than {} bytes", limit)));
}

void JsonStrictReader::skip_white_space() {
  while (!at_end()) {
    const unsigned char c = current();
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

JsonResult<JsonKind> JsonStrictReader::peek_value() {
  skip_white_space();
  value_offset_ = pos_;
  if (at_end()) return std::unexpected(fault_at(pos_, "EOF while parsing a value"));
  switch (current()) {
    case 'n': return JsonKind::null;
    case 't':
    case 'f': return JsonKind::boolean;
    case '"': return JsonKind::string;
    case '[': return JsonKind::array;
    case '{': return JsonKind::object;
    default:
      if (current() == '-' || is_digit(current())) return JsonKind::number;
      return std::unexpected(fault_at(pos_, "expected value"));
  }
}

JsonStatus JsonStrictReader::read_literal(std::string_view literal) {
  for (std::size_t i = 0; i < literal.size(); ++i, ++pos_) {
    if (at_end()) return std::unexpected(fault_at(pos_, "EOF while parsing a value"));
    if (text_[pos_] != literal[i]) return std::unexpected(fault_at(pos_, "expected ident"));
  }
  return {};
}

JsonStatus JsonStrictReader::read_null() {
  const auto kind = QN_TRY(peek_value());
  if (kind != JsonKind::null) return std::unexpected(invalid_type("null"));
  return read_literal("null");
}

JsonResult<bool> JsonStrictReader::read_bool() {
  const auto kind = QN_TRY(peek_value());
  if (kind != JsonKind::boolean) return std::unexpected(invalid_type("a boolean"));
  const bool value = current() == 't';
  QN_TRY(read_literal(value ? "true" : "false"));
  return value;
}

JsonResult<std::string_view> JsonStrictReader::lex_number() {
  const std::size_t start = pos_;
  const auto digits_follow = [&]() -> JsonStatus {
    if (at_end()) return std::unexpected(fault_at(pos_, "EOF while parsing a value"));
    if (!is_digit(current())) return std::unexpected(fault_at(pos_, "invalid number"));
    while (!at_end() && is_digit(current())) ++pos_;
    return {};
  };
  if (current() == '-') ++pos_;
  if (!at_end() && current() == '0') {
    ++pos_;
    if (!at_end() && is_digit(current())) return std::unexpected(fault_at(pos_, "invalid number"));
  } else {
    QN_TRY(digits_follow());
  }
  if (!at_end() && current() == '.') {
    ++pos_;
    QN_TRY(digits_follow());
  }
  if (!at_end() && (current() == 'e' || current() == 'E')) {
    ++pos_;
    if (!at_end() && (current() == '+' || current() == '-')) ++pos_;
    QN_TRY(digits_follow());
  }
  return text_.substr(start, pos_ - start);
}

JsonResult<JsonNumber> JsonStrictReader::read_number() {
  const auto kind = QN_TRY(peek_value());
  if (kind != JsonKind::number) return std::unexpected(invalid_type("a number"));
  const std::size_t start = pos_;
  const auto literal = QN_TRY(lex_number());
  return number_from_literal(literal, start);
}

JsonResult<std::uint64_t> JsonStrictReader::read_u64() {
  const auto kind = QN_TRY(peek_value());
  if (kind != JsonKind::number) return std::unexpected(invalid_type("u64"));
  const std::size_t start = pos_;
  const auto number = QN_TRY(read_number());
  if (const auto* value = std::get_if<std::uint64_t>(&number)) return *value;
  if (const auto* value = std::get_if<std::int64_t>(&number)) {
    return std::unexpected(fault_at(start, fmt::format("invalid value: integer `{}`, expected u64", *value)));
  }
  return std::unexpected(fault_at(
      start, fmt::format("invalid type: floating point `{}`, expected u64", format_float(std::get<double>(number)))));
}

JsonResult<std::string> JsonStrictReader::read_string() {
  const auto kind = QN_TRY(peek_value());
  if (kind != JsonKind::string) return std::unexpected(invalid_type("a string"));
  std::string out;
  QN_TRY(scan_string(&out));
  return out;
}

JsonStatus JsonStrictReader::scan_string(std::string* out) {
  ++pos_;  // the opening quote
  while (true) {
    const std::size_t run = pos_;
    while (!at_end() && current() >= 0x20 && current() < 0x80 && current() != '"' && current() != '\\') ++pos_;
    if (out != nullptr) out->append(text_.substr(run, pos_ - run));
    if (at_end()) return std::unexpected(fault_at(pos_, "EOF while parsing a string"));
    const unsigned char c = current();
    if (c == '"') {
      ++pos_;
      return {};
    }
    if (c == '\\') {
      QN_TRY(scan_escape(out));
    } else if (c < 0x20) {
      return std::unexpected(
          fault_at(pos_, "control character (\\u0000-\\u001F) found while parsing a string"));
    } else {
      const std::size_t length = utf8_sequence_length(text_, pos_);
      if (length == 0) return std::unexpected(fault_at(pos_, "invalid unicode code point"));
      if (out != nullptr) out->append(text_.substr(pos_, length));
      pos_ += length;
    }
  }
}

JsonResult<std::uint32_t> JsonStrictReader::scan_hex4() {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i, ++pos_) {
    if (at_end()) return std::unexpected(fault_at(pos_, "EOF while parsing a string"));
    const int digit = hex_value(current());
    if (digit < 0) return std::unexpected(fault_at(pos_, "invalid escape"));
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

JsonStatus JsonStrictReader::scan_escape(std::string* out) {
  const std::size_t backslash = pos_++;
  if (at_end()) return std::unexpected(fault_at(pos_, "EOF while parsing a string"));
  char simple = 0;
  switch (current()) {
    case '"': simple = '"'; break;
    case '\\': simple = '\\'; break;
    case '/': simple = '/'; break;
    case 'b': simple = '\b'; break;
    case 'f': simple = '\f'; break;
    case 'n': simple = '\n'; break;
    case 'r': simple = '\r'; break;
    case 't': simple = '\t'; break;
    case 'u': break;
    default: return std::unexpected(fault_at(pos_, "invalid escape"));
  }
  ++pos_;
  if (simple != 0) {
    if (out != nullptr) *out += simple;
    return {};
  }
  auto unit = QN_TRY(scan_hex4());
  std::uint32_t code_point = unit;
  if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
    return std::unexpected(fault_at(backslash, "lone leading surrogate in hex escape"));
  }
  if (code_point >= 0xD800 && code_point <= 0xDBFF) {
    for (const char expected : {'\\', 'u'}) {
      if (at_end()) return std::unexpected(fault_at(pos_, "EOF while parsing a string"));
      if (text_[pos_] != expected) return std::unexpected(fault_at(pos_, "unexpected end of hex escape"));
      ++pos_;
    }
    auto low = QN_TRY(scan_hex4());
    if (low < 0xDC00 || low > 0xDFFF) {
      return std::unexpected(fault_at(backslash, "lone leading surrogate in hex escape"));
    }
    code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
  }
  if (out != nullptr) append_utf8(*out, code_point);
  return {};
}

JsonStatus JsonStrictReader::skip_value() {
  const auto kind = QN_TRY(peek_value());
  switch (kind) {
    case JsonKind::null: return read_literal("null");
    case JsonKind::boolean: return read_literal(current() == 't' ? "true" : "false");
    case JsonKind::number: {
      QN_TRY(lex_number());
      return {};
    }
    case JsonKind::string: return scan_string(nullptr);
    case JsonKind::array: {
      QN_TRY(begin_array());
      while (true) {
        const auto more = QN_TRY(next_element());
        if (!more) return {};
        QN_TRY(skip_value());
      }
    }
    case JsonKind::object: {
      QN_TRY(begin_object());
      while (true) {
        const auto key = QN_TRY(next_key());
        if (!key) return {};
        QN_TRY(skip_value());
      }
    }
  }
  return {};
}

JsonStatus JsonStrictReader::open_container(JsonKind kind) {
  const auto found = QN_TRY(peek_value());
  if (found != kind) return std::unexpected(invalid_type(kind == JsonKind::array ? "a sequence" : "a map"));
  if (depth_ >= k_json_max_depth) return std::unexpected(fault_at(pos_, "recursion limit exceeded"));
  ++depth_;
  ++pos_;
  container_fresh_ = true;
  return {};
}

void JsonStrictReader::close_container() {
  close_offset_ = pos_;
  ++pos_;
  --depth_;
}

JsonStatus JsonStrictReader::begin_array() { return open_container(JsonKind::array); }

JsonStatus JsonStrictReader::begin_object() { return open_container(JsonKind::object); }

JsonResult<bool> JsonStrictReader::next_element() {
  skip_white_space();
  if (at_end()) return std::unexpected(fault_at(pos_, "EOF while parsing a list"));
  const bool first = std::exchange(container_fresh_, false);
  if (current() == ']') {
    close_container();
    return false;
  }
  if (first) return true;
  if (current() != ',') return std::unexpected(fault_at(pos_, "expected `,` or `]`"));
  ++pos_;
  skip_white_space();
  if (!at_end() && current() == ']') return std::unexpected(fault_at(pos_, "trailing comma"));
  return true;
}

JsonResult<JsonKey> JsonStrictReader::read_key() {
  if (current() != '"') return std::unexpected(fault_at(pos_, "key must be a string"));
  JsonKey key{.text = {}, .offset = pos_};
  QN_TRY(scan_string(&key.text));
  skip_white_space();
  if (at_end()) return std::unexpected(fault_at(pos_, "EOF while parsing an object"));
  if (current() != ':') return std::unexpected(fault_at(pos_, "expected `:`"));
  ++pos_;
  return key;
}

JsonResult<std::optional<JsonKey>> JsonStrictReader::next_key() {
  skip_white_space();
  if (at_end()) return std::unexpected(fault_at(pos_, "EOF while parsing an object"));
  const bool first = std::exchange(container_fresh_, false);
  if (current() == '}') {
    close_container();
    return std::nullopt;
  }
  if (!first) {
    if (current() != ',') return std::unexpected(fault_at(pos_, "expected `,` or `}`"));
    ++pos_;
    skip_white_space();
    if (at_end()) return std::unexpected(fault_at(pos_, "EOF while parsing an object"));
    if (current() == '}') return std::unexpected(fault_at(pos_, "trailing comma"));
  }
  auto key = QN_TRY(read_key());
  return std::optional<JsonKey>(std::move(key));
}

JsonStatus JsonStrictReader::finish() {
  skip_white_space();
  if (!at_end()) return std::unexpected(fault_at(pos_, "trailing characters"));
  return {};
}

JsonFault JsonStrictReader::invalid_type(std::string_view expected) {
  const auto kind = peek_value();
  if (!kind) return kind.error();
  const std::size_t start = pos_;
  std::string found;
  switch (*kind) {
    case JsonKind::null: {
      if (auto status = read_literal("null"); !status) return status.error();
      found = "null";
      break;
    }
    case JsonKind::boolean: {
      const bool value = current() == 't';
      if (auto status = read_literal(value ? "true" : "false"); !status) return status.error();
      found = value ? "boolean `true`" : "boolean `false`";
      break;
    }
    case JsonKind::number: {
      const auto literal = lex_number();
      if (!literal) return literal.error();
      const auto number = number_from_literal(*literal, start);
      if (!number) return number.error();
      if (const auto* value = std::get_if<double>(&*number)) {
        found = fmt::format("floating point `{}`", format_float(*value));
      } else {
        found = std::visit([](auto integer) { return fmt::format("integer `{}`", integer); }, *number);
      }
      break;
    }
    case JsonKind::string: {
      std::string text;
      if (auto status = scan_string(&text); !status) return status.error();
      found = shown_string(text);
      break;
    }
    case JsonKind::array: found = "sequence"; break;
    case JsonKind::object: found = "map"; break;
  }
  return fault_at(start, fmt::format("invalid type: {}, expected {}", found, expected));
}

std::string JsonStrictReader::describe(const JsonFault& fault) const {
  const std::size_t offset = std::min(fault.offset, text_.size());
  const std::string_view before = text_.substr(0, offset);
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t column = 1;
  for (std::size_t i = line_start; i < offset; ++i) {
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
  }
  return fmt::format("{} at line {} column {}", fault.what, line, column);
}

}  // namespace qn::strict_json
