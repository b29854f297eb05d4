#include "platform/drives.hpp"

#include "sim_drives.hpp"
#include "sim_store.hpp"

namespace qn::platform {

// This machine has no drive letters of its own; only a simulated machine gives it some.

std::uint32_t logical_drives() {
  auto machine = sim::root();
  if (!machine) return 0;
  std::uint32_t mask = 0;
  for (const auto& drive : sim::read_drives(*machine)) mask |= std::uint32_t{1} << (drive.letter - 'A');
  return mask;
}

DriveType drive_type(std::string_view root) {
  auto machine = sim::root();
  auto text = sim::parse_drive_path_text(root);
  if (!machine || !text || !text->below.empty()) return DriveType::no_root_dir;
  auto drive = sim::find_drive(sim::read_drives(*machine), text->letter);
  return drive ? drive->type : DriveType::no_root_dir;
}

std::string system_path_text(const std::filesystem::path& path) {
  auto machine = sim::root();
  if (!machine) return path.string();
  return sim::drive_path_text(sim::read_drives(*machine), path).value_or(path.string());
}

}  // namespace qn::platform
