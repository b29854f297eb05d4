#pragma once
// Texts put into PowerShell scripts. Every path or value a script carries goes through one of
// these two, so that it reaches the cmdlet as the literal it is: never a variable, a
// sub-expression, a wildcard or the end of the string.
#include <string>
#include <string_view>

namespace qn {

// A double-quoted literal: a backtick before every ", $, `, *, ?, [ and ], and before the
// typographic double quotes U+201C, U+201D and U+201E, which PowerShell also takes as the
// end of the string. Everything else, line breaks and non-ASCII included, is copied.
std::string quote_ps_string(std::string_view text);

// A single-quoted literal: every ' doubled, and likewise the typographic single quotes
// U+2018, U+2019, U+201A and U+201B, which PowerShell also takes as the end of the string.
std::string quote_ps_single(std::string_view text);

}  // namespace qn
