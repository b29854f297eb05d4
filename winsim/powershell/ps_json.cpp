#include "ps_json.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace winsim::powershell {

std::string ps_json_string(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\b': quoted += "\\b"; break;
      case '\f': quoted += "\\f"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      case '<':
      case '>':
      case '&':
      case '\'': quoted += fmt::format("\\u{:04x}", byte); break;
      default:
        if (byte < 0x20) {
          quoted += fmt::format("\\u{:04x}", byte);
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace winsim::powershell
