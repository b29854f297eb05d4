#pragma once
// Checking a script against the exact form the product writes: fixed text with quoted
// literals between the pieces.
#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_case.hpp"

namespace winsim::powershell {

// The script must be the pieces in order with one PowerShell literal (either quoting) between
// each two; the values of the literals come back. Anything else is the reason it misfits.
std::expected<std::vector<std::string>, std::string> match_script_form(std::string_view script,
                                                                       std::span<const std::string_view> pieces);
inline std::expected<std::vector<std::string>, std::string> match_script_form(
    std::string_view script, std::initializer_list<std::string_view> pieces) {
  return match_script_form(script, std::span<const std::string_view>(pieces.begin(), pieces.size()));
}

// PowerShell's -like: * and ? as wildcards, letters compared ignoring ASCII case. Character
// classes and escapes are refused (the product's patterns have none).
std::expected<bool, std::string> ps_like(std::string_view text, std::string_view pattern);

// Names as Windows compares them: ASCII letters ignoring case.
using qn::platform::equals_ascii_ci;

}  // namespace winsim::powershell
