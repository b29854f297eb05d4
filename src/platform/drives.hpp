#pragma once
// The machine's drive letters: which are present, what kind of volume each is, and how a path
// of this machine is written as Windows shows it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qn::platform {

// GetDriveTypeW's answers, with their Windows values.
enum class DriveType : std::uint8_t {
  unknown = 0,
  no_root_dir = 1,
  removable = 2,
  fixed = 3,
  remote = 4,
  cdrom = 5,
  ramdisk = 6,
};

// GetLogicalDrives: bit 0 is A, bit 25 is Z.
std::uint32_t logical_drives();

// GetDriveTypeW of a drive root such as "D:\"; a letter that is not present is no_root_dir.
DriveType drive_type(std::string_view root);

// The path as Windows writes it: on Windows the path's own text; on a machine that maps its
// folders to drive letters, "C:\Users\..." for a folder on a drive. Any other path keeps its
// own text.
std::string system_path_text(const std::filesystem::path& path);

}  // namespace qn::platform
