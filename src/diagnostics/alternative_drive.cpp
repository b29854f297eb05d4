#include "diagnostics/alternative_drive.hpp"

#include "diagnostics/drive_paths.hpp"
#include "platform/disk_space.hpp"
#include "platform/drives.hpp"

namespace qn::diagnostics {

std::optional<DriveCandidate> probe_fixed_drive(char letter) {
  const std::string root = drive_root(letter);
  if (platform::drive_type(root) != platform::DriveType::fixed) return std::nullopt;
  const auto free = platform::free_disk_space(root);
  if (!free || *free < k_alternative_drive_need) return std::nullopt;
  return DriveCandidate{.free = *free, .folder = root + std::string(k_alternative_folder_name)};
}

std::optional<std::string> find_alternative_drive(const std::filesystem::path& path) {
  const std::uint32_t present = platform::logical_drives();
  const auto own = get_drive_letter(path);
  std::optional<DriveCandidate> best;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if ((present & (std::uint32_t{1} << (letter - 'A'))) == 0 || own == letter) continue;
    auto candidate = probe_fixed_drive(letter);
    if (candidate && (!best || candidate->free >= best->free)) best = std::move(candidate);
  }
  if (!best) return std::nullopt;
  return best->folder;
}

}  // namespace qn::diagnostics
