#pragma once
// The text of an operating-system failure as hints show it.
#include <string>
#include <system_error>

namespace qn {

// The system's message, a blank and the code in parentheses: "Permission denied (os error 13)".
std::string os_error_text(const std::error_code& error);

}  // namespace qn
