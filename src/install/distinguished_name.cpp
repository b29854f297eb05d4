/*
 * Splits a printed name at its commas into trimmed views, then looks for a whole part that matches
 * or for the text behind the first CN= prefix.
 */
#include "install/distinguished_name.hpp"

#include <vector>

#include "core/text_util.hpp"

namespace qn::install {
namespace {

constexpr std::string_view k_common_name_prefix = "CN=";

// The views point into the caller's text and must not outlive it. "CN=A, O=B" gives "CN=A" and
// "O=B"; an empty name gives one empty part.
std::vector<std::string_view> trimmed_parts(std::string_view name) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto comma = name.find(',');
    parts.push_back(trim_ws(name.substr(0, comma)));
    if (comma == std::string_view::npos) return parts;
    name.remove_prefix(comma + 1);
  }
}

}  // namespace

bool dn_has_rdn(std::string_view name, std::string_view wanted) {
  for (std::string_view part : trimmed_parts(name)) {
    if (equals_ascii_ci(part, wanted)) return true;
  }
  return false;
}

std::string extract_common_name(std::string_view name) {
  for (std::string_view part : trimmed_parts(name)) {
    if (part.starts_with(k_common_name_prefix)) return std::string(part.substr(k_common_name_prefix.size()));
  }
  return std::string(name);
}

}  // namespace qn::install
