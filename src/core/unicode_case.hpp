#pragma once
// Unicode case mapping of UTF-8 text.
#include <string>
#include <string_view>

namespace qn {

// Full Unicode lower-casing (the default, language-independent mapping with its one-to-many
// cases and the final-sigma rule). Invalid UTF-8 sequences become U+FFFD first.
std::string unicode_lower(std::string_view text);

// Full Unicode upper-casing by the same default mapping ("ß" becomes "SS", "ﬀ" becomes "FF").
std::string unicode_upper(std::string_view text);

}  // namespace qn
