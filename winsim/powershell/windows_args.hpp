#pragma once
// How a Windows program splits the argument part of its command line (CommandLineToArgvW and
// the C run time): blanks and tabs separate arguments outside double quotes; 2n backslashes
// before a quote give n backslashes and the quote opens or closes a quoted part; 2n+1 give n
// backslashes and a literal quote; other backslashes are plain; inside a quoted part, two
// quotes in a row give one literal quote.
#include <string>
#include <string_view>
#include <vector>

namespace winsim::powershell {

std::vector<std::string> split_windows_arguments(std::string_view line);

}  // namespace winsim::powershell
