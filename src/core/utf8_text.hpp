#pragma once
// Reading bytes from outside (child process output) as UTF-8 text.
#include <cstddef>
#include <string>
#include <string_view>

namespace qn {

// The bytes as valid UTF-8: every maximal ill-formed subsequence becomes one U+FFFD, the way
// Unicode recommends and most decoders do.
std::string utf8_lossy(std::string_view bytes);

// The first `count` Unicode scalar values of valid UTF-8 text (all of it when shorter).
std::string_view utf8_prefix(std::string_view text, std::size_t count);

}  // namespace qn
