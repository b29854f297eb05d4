#pragma once
// The operating system's own words for a failure.
#include <string>
#include <system_error>

namespace qn::platform {

// "<system message> (os error N)": the form every hint that carries an operating-system
// failure uses.
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& error);

}  // namespace qn::platform
