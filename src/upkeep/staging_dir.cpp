#include "upkeep/staging_dir.hpp"

#include <utility>

#include <fmt/format.h>

#include "core/file_error.hpp"
#include "platform/file_moves.hpp"
#include "platform/temporary_file.hpp"

namespace qn::upkeep {
namespace {

constexpr int k_name_attempts = 64;

}  // namespace

Result<StagingDir> StagingDir::create(const std::filesystem::path& parent, std::string_view prefix) {
  for (int attempt = 0; attempt < k_name_attempts; ++attempt) {
    auto path = parent / fmt::format("{}{}", prefix, platform::random_name_part());
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return StagingDir(std::move(path));
    if (error) return std::unexpected(file_error(error));
  }
  return std::unexpected(file_error(std::make_error_code(std::errc::file_exists)));
}

StagingDir::~StagingDir() {
  if (!path_.empty()) (void)platform::remove_tree(path_);
}

StagingDir::StagingDir(StagingDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

}  // namespace qn::upkeep
