#pragma once
// Opening a web link in the user's browser.
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn {

// Only a text that begins with "https://" exactly, in lower case, is handed to the shell
// (BAD_URL otherwise, with the text as hint); a shell that refuses it gives OPEN_URL_FAILED
// with the shell's code.
Result<void> open_https_url(std::string_view url);

}  // namespace qn
