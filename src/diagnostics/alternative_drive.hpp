#pragma once
// Another fixed drive with room for the package, offered as a download folder when the
// package folder's drive is short of space.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qn::diagnostics {

inline constexpr std::uint64_t k_alternative_drive_need = 4'294'967'296;  // 4 GiB
inline constexpr std::string_view k_alternative_folder_name = "Quillon-Downloads";

struct DriveCandidate {
  std::uint64_t free = 0;
  std::string folder;  // "E:\Quillon-Downloads"

  bool operator==(const DriveCandidate&) const = default;
};

// A fixed drive whose free space can be read and is at least 4 GiB.
std::optional<DriveCandidate> probe_fixed_drive(char letter);

// The candidate folder of the present fixed drive, other than the path's own, with the most free
// bytes (the later letter on a tie), or nothing. The folder is neither created nor checked.
std::optional<std::string> find_alternative_drive(const std::filesystem::path& path);

}  // namespace qn::diagnostics
