#pragma once
// Text as Windows PowerShell 5.1's ConvertTo-Json writes a string: its serializer also escapes
// <, >, & and ' as \u003c, \u003e, \u0026 and \u0027; other characters above the control
// range stay as they are.
#include <string>
#include <string_view>

namespace winsim::powershell {

std::string ps_json_string(std::string_view text);

}  // namespace winsim::powershell
