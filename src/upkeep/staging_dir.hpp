#pragma once
// A new folder beside a final place, named by a fixed prefix and six random letters or digits,
// removed with everything in it unless the caller keeps it.
#include <filesystem>
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn::upkeep {

class StagingDir {
 public:
  // A folder this call made itself: an existing entry of the name, a link included, is never
  // reused.
  static Result<StagingDir> create(const std::filesystem::path& parent, std::string_view prefix);
  ~StagingDir();
  StagingDir(StagingDir&& other) noexcept;
  StagingDir& operator=(StagingDir&&) = delete;
  StagingDir(const StagingDir&) = delete;
  StagingDir& operator=(const StagingDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // From here on the folder stays.
  void keep() { path_.clear(); }

 private:
  explicit StagingDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace qn::upkeep
