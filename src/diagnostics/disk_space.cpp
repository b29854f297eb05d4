#include "diagnostics/disk_space.hpp"

namespace qn {

// Placeholder until the disk rules land: never refuses.
bool has_enough_space(const std::filesystem::path&) { return true; }

}  // namespace qn
