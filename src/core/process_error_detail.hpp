#pragma once
// The short text that tells why a child process failed.
#include <cstddef>
#include <string>

#include "platform/process.hpp"

namespace qn {

// Standard error as UTF-8 (invalid bytes replaced) when it holds more than blanks, otherwise
// standard output; trimmed and cut to its first `max_chars` characters (scalar values).
std::string process_error_detail(const platform::ProcessOutput& output, std::size_t max_chars);

}  // namespace qn
