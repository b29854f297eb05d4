#pragma once
// JSON documents read from outside: bounded in size and nesting before they are trusted.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qn {

inline constexpr std::size_t k_max_document_bytes = 32u * 1024u * 1024u;
inline constexpr int k_max_json_depth = 128;

// The parsed value, or nothing when the text is not JSON, is larger than the size cap or nests
// deeper than the depth limit.
std::optional<nlohmann::json> parse_json_document(std::string_view text);

// A JSON integer that is not negative. Numbers written with a fraction or an exponent are
// refused even when their value is whole (3.0 is not an integer here).
inline bool is_non_negative_integer(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return true;
  return value.is_number_integer() && value.get<std::int64_t>() >= 0;
}

}  // namespace qn
