#pragma once
// The drives of the simulated machine: `drives.json`, an object keyed by the upper-case drive
// letter, each {"type": "fixed"|"removable"|"remote"|"cdrom"|"ramdisk"|"unknown",
// "root"?: folder, "free"?: bytes | "unreadable"}. A drive's root is the folder of this machine
// that the drive holds (absolute, or relative to the machine folder); a drive without one is
// present with its type and free space but holds no folder. Without `free` the free space is
// measured on the root folder (statvfs); "unreadable" makes every reading fail.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.hpp"

namespace qn::platform::sim {

inline constexpr std::string_view k_drives_file = "drives.json";

struct SimDrive {
  enum class Free { measured, bytes, unreadable };

  char letter = 'C';
  DriveType type = DriveType::fixed;
  std::optional<std::filesystem::path> root;  // absolute and lexically normal
  Free free = Free::measured;
  std::uint64_t free_bytes = 0;
};

// "fixed", "removable", ... and back; the names winsim takes.
std::optional<DriveType> drive_type_named(std::string_view name);
std::string_view drive_type_name(DriveType type);

// The drives of the machine in letter order; an entry that does not fit the form is skipped.
std::vector<SimDrive> read_drives(const std::filesystem::path& machine);

// The drive whose root holds the absolute path (the deepest root when roots nest), with the
// path's part below that root.
struct DriveLocation {
  SimDrive drive;
  std::filesystem::path below;  // relative; empty for the root itself
};
std::optional<DriveLocation> locate_on_drive(const std::vector<SimDrive>& drives, const std::filesystem::path& path);

// The absolute path as Windows writes it ("C:\Users\..."), when a drive holds it.
std::optional<std::string> drive_path_text(const std::vector<SimDrive>& drives, const std::filesystem::path& path);

// A path written from a drive letter ("D:", "D:\x\y", "d:/x"): the upper-case letter and the
// part after the root, its separators turned into this machine's. A ".." component is refused,
// so that no text reaches outside its drive's folder.
struct DrivePathText {
  char letter = 'C';
  std::filesystem::path below;
};
std::optional<DrivePathText> parse_drive_path_text(std::string_view text);

// The drive of that letter, when the machine has it.
std::optional<SimDrive> find_drive(const std::vector<SimDrive>& drives, char letter);

}  // namespace qn::platform::sim
