#pragma once
// Free space on a folder's volume.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace qn::platform {

// The bytes available to the calling user (its quota, not the volume's total free space) on
// the volume that holds `folder`; none when it cannot be read. `folder` may also be a drive
// root such as "D:\" (GetDiskFreeSpaceExW takes either).
std::optional<std::uint64_t> free_disk_space(const std::filesystem::path& folder);

}  // namespace qn::platform
