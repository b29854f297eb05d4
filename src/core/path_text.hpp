#pragma once
// Paths as text, by the rules of Windows paths (and this machine's own absolute form).
#include <string>
#include <string_view>

namespace qn {

// A drive letter with a root separator (C:\ or C:/), a UNC path (\\server\share), a path with
// the \\?\ prefix, or a path of this machine beginning with /.
bool is_absolute_path_text(std::string_view text);

// The comparison key of a path: trimmed, without a \\?\ prefix, / turned into \, without
// trailing \, lower-cased with full Unicode lower-casing.
std::string normalize_path_key(std::string_view text);

// Whether two paths name the same place component by component: \ and / both separate,
// repeated and trailing separators and . components do not count, a drive letter's case does
// not matter, everything else must match exactly.
bool same_path_components(std::string_view a, std::string_view b);

}  // namespace qn
