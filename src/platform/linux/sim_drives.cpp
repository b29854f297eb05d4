#include "sim_drives.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "sim_store.hpp"

namespace qn::platform::sim {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::pair<std::string_view, DriveType>, 6> k_type_names{{
    {"unknown", DriveType::unknown},
    {"removable", DriveType::removable},
    {"fixed", DriveType::fixed},
    {"remote", DriveType::remote},
    {"cdrom", DriveType::cdrom},
    {"ramdisk", DriveType::ramdisk},
}};

std::optional<SimDrive> read_drive(const fs::path& machine, const std::string& key, const nlohmann::json& entry) {
  if (key.size() != 1 || key[0] < 'A' || key[0] > 'Z' || !entry.is_object()) return std::nullopt;
  SimDrive drive;
  drive.letter = key[0];
  auto type = entry.find("type");
  if (type == entry.end() || !type->is_string()) return std::nullopt;
  auto named = drive_type_named(type->get<std::string>());
  if (!named) return std::nullopt;
  drive.type = *named;
  if (auto root = entry.find("root"); root != entry.end()) {
    if (!root->is_string() || root->get<std::string>().empty()) return std::nullopt;
    const fs::path folder(root->get<std::string>());
    drive.root = (folder.is_absolute() ? folder : machine / folder).lexically_normal();
  }
  if (auto free = entry.find("free"); free != entry.end()) {
    if (free->is_number_unsigned()) {
      drive.free = SimDrive::Free::bytes;
      drive.free_bytes = free->get<std::uint64_t>();
    } else if (free->is_string() && free->get<std::string>() == "unreadable") {
      drive.free = SimDrive::Free::unreadable;
    } else {
      return std::nullopt;
    }
  }
  return drive;
}

// The named components of a path, without the empty one a trailing separator leaves.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const auto& part : path) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

}  // namespace

std::optional<DriveType> drive_type_named(std::string_view name) {
  for (const auto& [text, type] : k_type_names) {
    if (text == name) return type;
  }
  return std::nullopt;
}

std::string_view drive_type_name(DriveType type) {
  for (const auto& [text, known] : k_type_names) {
    if (known == type) return text;
  }
  return "unknown";
}

std::vector<SimDrive> read_drives(const fs::path& machine) {
  std::vector<SimDrive> drives;
  auto state = read_state(machine, k_drives_file);
  if (!state) return drives;
  for (const auto& [key, entry] : state->items()) {
    if (auto drive = read_drive(machine, key, entry)) drives.push_back(std::move(*drive));
  }
  std::sort(drives.begin(), drives.end(), [](const SimDrive& a, const SimDrive& b) { return a.letter < b.letter; });
  return drives;
}

std::optional<DriveLocation> locate_on_drive(const std::vector<SimDrive>& drives, const fs::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  const auto target = components(path.lexically_normal());
  std::optional<DriveLocation> best;
  std::size_t best_depth = 0;
  for (const auto& drive : drives) {
    if (!drive.root) continue;
    const auto root = components(*drive.root);
    if (root.size() > target.size() || !std::equal(root.begin(), root.end(), target.begin())) continue;
    if (best && root.size() <= best_depth) continue;
    fs::path below;
    for (auto part = target.begin() + static_cast<std::ptrdiff_t>(root.size()); part != target.end(); ++part) below /= *part;
    best = DriveLocation{.drive = drive, .below = below};
    best_depth = root.size();
  }
  return best;
}

std::optional<std::string> drive_path_text(const std::vector<SimDrive>& drives, const fs::path& path) {
  auto location = locate_on_drive(drives, path);
  if (!location) return std::nullopt;
  std::string text{location->drive.letter, ':', '\\'};
  bool first = true;
  for (const auto& part : location->below) {
    if (!first) text += '\\';
    text += part.string();
    first = false;
  }
  return text;
}

std::optional<DrivePathText> parse_drive_path_text(std::string_view text) {
  if (text.size() < 2 || text[1] != ':') return std::nullopt;
  char letter = text[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  std::string_view rest = text.substr(2);
  if (!rest.empty() && rest.front() != '\\' && rest.front() != '/') return std::nullopt;
  fs::path below;
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t end = rest.find_first_of("\\/", start);
    const std::string_view part = rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") below /= fs::path(std::string(part));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return DrivePathText{.letter = letter, .below = below};
}

std::optional<SimDrive> find_drive(const std::vector<SimDrive>& drives, char letter) {
  for (const auto& drive : drives) {
    if (drive.letter == letter) return drive;
  }
  return std::nullopt;
}

}  // namespace qn::platform::sim
