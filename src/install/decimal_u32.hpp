#pragma once
// Unsigned 32-bit decimal numbers as Windows tools print them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qn::install {

// Decimal digits with at most one leading +, nothing else, at most 4294967295. The caller
// trims first where blanks are allowed.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

}  // namespace qn::install
