#pragma once
// The operating system's own words for a failure.
#include <string>
#include <system_error>

namespace qn::platform {

// "<system message> (os error N)": the form every hint that carries an operating-system
// failure uses.
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& error);

// The same for a failure of open_file, except that its refusal of an entry that is not a
// regular file reads "Not a regular file", as the readers of package files word it.
std::string open_error_text(const std::error_code& error);

}  // namespace qn::platform
