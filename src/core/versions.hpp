#pragma once
// Dotted version numbers: any number of unsigned 64-bit parts, the shorter padded with zeros.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qn {

// Blanks around the text and leading v/V are ignored; one bad part makes the whole nothing.
std::optional<std::vector<std::uint64_t>> parse_dotted_version(std::string_view text);

// Nothing when either text does not parse.
std::optional<std::strong_ordering> compare_versions(std::string_view a, std::string_view b);

}  // namespace qn
