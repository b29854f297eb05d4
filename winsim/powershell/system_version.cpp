#include "system_version.hpp"

#include <charconv>

#include <fmt/format.h>

namespace winsim::powershell {

std::optional<SystemVersion> as_system_version(std::string_view text) {
  SystemVersion parts;
  for (;;) {
    const auto dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    long value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size() || value < 0 || value > 2147483647) {
      return std::nullopt;
    }
    parts.push_back(value);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
  parts.resize(4, -1);
  return parts;
}

std::string version_conversion_error(std::string_view text) {
  return fmt::format("Cannot convert value \"{}\" to type \"System.Version\". Error: \"Input string was not in a "
                     "correct format.\"",
                     text);
}

}  // namespace winsim::powershell
