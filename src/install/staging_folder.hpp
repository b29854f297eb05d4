#pragma once
// The private folder under ProgramData where a package and its licence wait for the
// deployment service during machine provisioning. It goes, with everything in it, when the
// value goes.
#include <filesystem>
#include <string>

#include "core/cmd_error.hpp"
#include "platform/file.hpp"
#include "platform/temporary_file.hpp"

namespace qn::install {

inline constexpr std::string_view k_staging_prefix = "quillon-stage-";
inline constexpr std::string_view k_staged_package_name = "Quillon.msix";
inline constexpr std::string_view k_staged_license_name = "Quillon-License.xml";

// The value of ProgramData, or C:\ProgramData when it is not set.
std::filesystem::path program_data_folder();

// A new folder "quillon-stage-XXXXXX" inside `parent`, open only to its owner. A name already
// taken is replaced by a fresh one; the hint of a failure is the system's text.
Result<platform::TempFolder> create_staging_folder(const std::filesystem::path& parent);

// Copies `from` into a new file `to`: never over an existing entry and never through a link
// planted at that name. A partly written copy is removed.
platform::OsResult<void> copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qn::install
