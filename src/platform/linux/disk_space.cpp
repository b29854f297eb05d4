#include "platform/disk_space.hpp"

#include <sys/statvfs.h>

#include "sim_drives.hpp"
#include "sim_store.hpp"

namespace qn::platform {
namespace {

std::optional<std::uint64_t> measure(const std::filesystem::path& folder) {
  struct statvfs facts {};
  if (::statvfs(folder.c_str(), &facts) != 0) return std::nullopt;
  // f_bavail is what an unprivileged caller may use, as the caller's quota on Windows.
  return static_cast<std::uint64_t>(facts.f_bavail) * facts.f_frsize;
}

// A folder on a simulated drive: the drive's own figure once the folder is known to be there,
// as GetDiskFreeSpaceExW fails for a folder that does not exist.
std::optional<std::uint64_t> on_drive(const sim::SimDrive& drive, const std::filesystem::path& folder) {
  if (drive.free == sim::SimDrive::Free::unreadable) return std::nullopt;
  auto measured = measure(folder);
  if (!measured || drive.free == sim::SimDrive::Free::measured) return measured;
  return drive.free_bytes;
}

// "D:\..." names a simulated drive; without a folder of its own only the root can be read.
std::optional<std::uint64_t> by_drive_text(const std::vector<sim::SimDrive>& drives, const sim::DrivePathText& text) {
  auto drive = sim::find_drive(drives, text.letter);
  if (!drive) return std::nullopt;
  if (drive->root) return on_drive(*drive, *drive->root / text.below);
  if (!text.below.empty() || drive->free != sim::SimDrive::Free::bytes) return std::nullopt;
  return drive->free_bytes;
}

}  // namespace

std::optional<std::uint64_t> free_disk_space(const std::filesystem::path& folder) {
  auto machine = sim::root();
  if (!machine) return measure(folder);
  const auto drives = sim::read_drives(*machine);
  if (auto text = sim::parse_drive_path_text(folder.string())) return by_drive_text(drives, *text);
  if (auto location = sim::locate_on_drive(drives, folder)) return on_drive(location->drive, folder);
  return measure(folder);
}

}  // namespace qn::platform
