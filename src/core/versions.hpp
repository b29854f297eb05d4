#pragma once
// Dotted version numbers of any length, as the release service and the version files write
// them. (The four-part package versions of manifests and Store records have their own reader.)
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qn {

using DottedVersion = std::vector<std::uint64_t>;

// Blanks around the text and any leading v or V are ignored; each dot-separated part is a
// run of decimal digits, with at most one + before it, that fits in 64 bits. Anything else
// is nothing.
std::optional<DottedVersion> parse_dotted_version(std::string_view text);

// Part by part from the left, the shorter version padded with zeros; nothing when either
// text is not a version.
std::optional<std::strong_ordering> compare_versions(std::string_view a, std::string_view b);

}  // namespace qn
