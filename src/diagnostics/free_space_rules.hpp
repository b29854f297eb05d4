#pragma once
// The free-space rules of the package folder: the `disk` item of the check list and the quick
// yes/no test before a download. The package is downloaded to its folder's drive and unpacked
// onto the system drive, so the rules look at both when they differ.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/check_item.hpp"
#include "diagnostics/run_language.hpp"

namespace qn {
class App;
}

namespace qn::diagnostics {

// Bytes available to the caller.
inline constexpr std::uint64_t k_one_drive_need = 4'294'967'296;       // 4 GiB: one drive holds both
inline constexpr std::uint64_t k_package_drive_need = 1'610'612'736;   // 1.5 GiB: the download's drive
inline constexpr std::uint64_t k_system_drive_need = 2'684'354'560;    // 2.5 GiB: the system drive
inline constexpr std::uint64_t k_unknown_download_need = 1'610'612'736;  // no package size known

// A drive as the texts name it, and its free space when it could be read.
struct DriveReading {
  std::string label;
  std::optional<std::uint64_t> free;
};

struct DiskVerdict {
  std::string_view status;
  std::string text;

  bool operator==(const DiskVerdict&) const = default;
};

// Without a system drive the one-drive rule (4 GiB); with one the two-drive rule (1.5 GiB on
// the package drive, 2.5 GiB on the system drive).
DiskVerdict describe_disk_space(const DriveReading& package, const std::optional<DriveReading>& system,
                                RunLanguage lang);

// The `disk` item: with an architecture the download-only check against what the package's
// download still needs, without one the full check of both drives.
EnvCheck check_disk_space(App& app, RunLanguage lang, std::optional<std::string_view> arch);

// The quick test before an installation: whether the folder's volume has room for a
// package. Free space that cannot be read counts as enough.
bool has_enough_space(const std::filesystem::path& dir);

}  // namespace qn::diagnostics
