#pragma once
// UTF-8 decoding for the text filters: strict decoding, Unicode white space and the lossy
// conversion of bytes that should be text.
#include <cstddef>
#include <string>
#include <string_view>

namespace qn {

struct Utf8Unit {
  char32_t code_point = 0;  // meaningful only when valid
  std::size_t length = 1;   // bytes taken; for an invalid unit, its maximal ill-formed subpart
  bool valid = false;
};

// The unit starting at `pos` (which must be inside the text). Overlong forms, surrogates and
// values above U+10FFFF are invalid.
Utf8Unit decode_utf8_at(std::string_view text, std::size_t pos);

// White space as Unicode defines it (the White_Space property).
bool is_unicode_white_space(char32_t c);

bool is_valid_utf8(std::string_view text);

// The text with every maximal ill-formed subpart replaced by U+FFFD.
std::string from_utf8_lossy(std::string_view bytes);

// The first `count` Unicode scalar values of valid UTF-8 text (all of it when shorter).
std::string_view utf8_prefix(std::string_view text, std::size_t count);

// True at the start and end of the text and before any byte that is not a continuation byte.
bool is_char_boundary(std::string_view text, std::size_t pos);

}  // namespace qn
