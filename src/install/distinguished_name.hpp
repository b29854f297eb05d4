#pragma once
// Distinguished names as Windows prints them ("CN=..., O=..., C=..."), read the simple way the
// verification needs: split at every comma, no escaping or quoting understood.
#include <string>
#include <string_view>

namespace qn::install {

// True when a part of the name, trimmed of white space at both ends, equals `wanted`,
// ignoring the case of ASCII letters.
bool dn_has_rdn(std::string_view name, std::string_view wanted);

// The text after "CN=" (upper case, exactly) of the first part that begins with it, trimmed;
// the whole name unchanged when no part does.
std::string extract_common_name(std::string_view name);

}  // namespace qn::install
