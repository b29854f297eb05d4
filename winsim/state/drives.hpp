#pragma once
// The drives of the simulated machine (drives.json, read by the product through the platform
// seam). A fresh machine has one fixed drive C whose folder is the machine folder itself, so
// that every folder of the machine, the user's profile and the package folder among them,
// lies on the system drive; its free space is measured there.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace winsim {

// The system drive of every fresh machine, as SystemDrive names it.
inline constexpr std::string_view k_system_drive = "C:";

// drives.json of a fresh machine.
std::expected<void, std::string> init_drives(const std::filesystem::path& machine);

// Creates or replaces a drive. `letter` is one ASCII letter; `type` one of fixed, removable,
// remote, cdrom, ramdisk, unknown; `free` decimal bytes, "measure" (statvfs on the root
// folder) or "unreadable"; `root` a folder (relative to the machine folder unless absolute),
// empty for a drive that holds no folder.
std::expected<void, std::string> set_drive(const std::filesystem::path& machine, std::string_view letter,
                                           std::string_view type, std::string_view free, std::string_view root);

std::expected<void, std::string> delete_drive(const std::filesystem::path& machine, std::string_view letter);

}  // namespace winsim
