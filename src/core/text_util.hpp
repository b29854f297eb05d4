#pragma once
// Small text helpers shared by every subsystem.
#include <string>
#include <string_view>

#include "core/utf8.hpp"
#include "platform/ascii_case.hpp"

namespace qn {

// Trims Unicode white space (U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000-U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000) from both ends of UTF-8 text.
std::string_view trim_ws(std::string_view text);

// The ASCII case rule lives with the platform layer, which the simulated machine shares.
using platform::ascii_lower;
using platform::ascii_upper;
using platform::equals_ascii_ci;

// Text as a Rust-style string literal: double quotes, backslash escapes for quotes,
// backslashes and control characters.
std::string debug_quote(std::string_view text);

// Only the hexadecimal digits 0-9, a-f and A-F (an empty text too).
bool is_hex_text(std::string_view text);

}  // namespace qn
