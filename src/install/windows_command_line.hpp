#pragma once
// An argument list written as one Windows command line, so that the started program splits it
// back (by the rules of CommandLineToArgvW and the C run time) into exactly these arguments.
#include <string>
#include <string_view>
#include <vector>

namespace qn::install {

// The argument in double quotes, always: a run of n backslashes before a double quote becomes
// 2n+1 backslashes and the quote, a run at the end becomes 2n backslashes, and every other
// character is copied. The empty argument is two double quotes.
std::string quote_windows_argument(std::string_view argument);

// The quoted arguments joined by single blanks; no arguments give the empty line.
std::string build_argument_line(const std::vector<std::string>& arguments);

}  // namespace qn::install
