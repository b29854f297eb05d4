#pragma once
// The private folder under ProgramData where a package and its licence wait for the
// deployment service during machine provisioning. It goes, with everything in it, when the
// value goes.
#include <filesystem>
#include <string>

#include "core/cmd_error.hpp"
#include "platform/file.hpp"

namespace qn {

inline constexpr std::string_view k_staging_prefix = "quillon-stage-";
inline constexpr std::string_view k_staged_package_name = "Quillon.msix";
inline constexpr std::string_view k_staged_license_name = "Quillon-License.xml";

// The value of ProgramData, or C:\ProgramData when it is not set.
std::filesystem::path program_data_folder();

class StagingFolder {
 public:
  // A new folder "quillon-stage-XXXXXX" inside `parent`, open only to its owner. A name
  // already taken is replaced by a fresh one; the hint of a failure is the system's text.
  static Result<StagingFolder> create(const std::filesystem::path& parent);
  ~StagingFolder();
  StagingFolder(StagingFolder&& other) noexcept;
  StagingFolder& operator=(StagingFolder&&) = delete;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Copies `from` into a new file `to`: never over an existing entry and never through a link
// planted at that name. A partly written copy is removed.
platform::OsResult<void> copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qn
