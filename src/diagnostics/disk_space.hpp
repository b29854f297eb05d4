#pragma once
// The free-space rules of the package folder and the drive helpers around them.
#include <filesystem>

namespace qn {

// The quick test before an installation: whether the folder's volume has room for a
// package. Free space that cannot be read counts as enough.
bool has_enough_space(const std::filesystem::path& dir);

}  // namespace qn
