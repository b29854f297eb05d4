#pragma once
// A strict pull reader over one JSON document held in memory. It knows the JSON grammar
// (RFC 8259, UTF-8 only) and nothing of records: the caller asks for the value it expects
// next, and every fault comes back as a JsonFault naming the byte where it happened. The
// fault texts follow the usual wording of strict JSON deserialisers; the table of them is in
// json_strict_reader.cpp. `describe` turns a fault into "{} at line {} column {}".
//
// Nesting deeper than k_json_max_depth fails with "recursion limit exceeded"; a document
// larger than k_json_max_document is refused by `check_size`.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qn::strict_json {

inline constexpr std::size_t k_json_max_depth = 128;
inline constexpr std::size_t k_json_max_document = 32u * 1024u * 1024u;

// A reading failure: the reader's text and the byte offset of the fault in the document.
struct JsonFault {
  std::string what;
  std::size_t offset = 0;
};

using JsonStatus = std::expected<void, JsonFault>;
template <class T>
using JsonResult = std::expected<T, JsonFault>;

enum class JsonKind { null, boolean, number, string, array, object };

// A number as the document wrote it: an integer when it is one that fits (unsigned for zero
// and above, signed below zero), a double otherwise (fraction, exponent, too many digits,
// or "-0").
using JsonNumber = std::variant<std::uint64_t, std::int64_t, double>;

struct JsonKey {
  std::string text;         // unescaped
  std::size_t offset = 0;   // of its opening quote
};

// The reader keeps a view of the text, which must outlive it. After a fault the reader is
// left mid-document and is not used further.
class JsonStrictReader {
 public:
  explicit JsonStrictReader(std::string_view text) : text_(text) {}

  // Refuses a document larger than `limit` bytes.
  JsonStatus check_size(std::size_t limit = k_json_max_document) const;

  // The kind of the next value, after white space; nothing of the value is consumed.
  // End of input and a character that cannot start a value are faults.
  JsonResult<JsonKind> peek_value();
  // Where the value seen by the last `peek_value` starts.
  std::size_t value_offset() const { return value_offset_; }

  // Each reads the next value; a value of another kind fails with "invalid type".
  JsonStatus read_null();
  JsonResult<bool> read_bool();
  JsonResult<std::string> read_string();
  JsonResult<JsonNumber> read_number();
  // Also fails for negative, fractional and too large numbers ("invalid value" / "invalid type").
  JsonResult<std::uint64_t> read_u64();
  // Reads and drops the next value, which must still be well-formed.
  JsonStatus skip_value();

  // Containers. After `next_element` gives true, or `next_key` gives a key, the caller reads
  // or skips exactly one value before asking again.
  JsonStatus begin_array();
  JsonResult<bool> next_element();  // false once the closing bracket is consumed
  JsonStatus begin_object();
  JsonResult<std::optional<JsonKey>> next_key();  // nullopt once the closing brace is consumed
  // Where the closing bracket or brace consumed last stood.
  std::size_t close_offset() const { return close_offset_; }

  // Only white space may follow the document's value.
  JsonStatus finish();

  // The "invalid type" fault for the value at the current position, which is read as far as
  // needed to name it; a syntax fault inside that value wins over the type fault.
  JsonFault invalid_type(std::string_view expected);

  // "<what> at line L column C": lines and columns count from 1, columns in characters
  // (UTF-8 sequences); the end of input is the column just past the last character.
  std::string describe(const JsonFault& fault) const;

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  unsigned char current() const { return static_cast<unsigned char>(text_[pos_]); }
  void skip_white_space();
  JsonStatus read_literal(std::string_view literal);
  JsonResult<std::string_view> lex_number();
  JsonStatus scan_string(std::string* out);
  JsonStatus scan_escape(std::string* out);
  JsonResult<std::uint32_t> scan_hex4();
  JsonStatus open_container(JsonKind kind);
  void close_container();
  JsonResult<JsonKey> read_key();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  std::size_t value_offset_ = 0;
  std::size_t close_offset_ = 0;
  bool container_fresh_ = false;  // just opened, nothing read from it yet
};

}  // namespace qn::strict_json
