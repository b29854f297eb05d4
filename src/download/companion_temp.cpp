#include "download/companion_temp.hpp"

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "download/companion_paths.hpp"
#include "platform/file_moves.hpp"

namespace qn::download {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_temp_prefix = ".tmp";

fs::path folder_of(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

std::string temp_suffix_for(const fs::path& companion) { return "." + companion.filename().string(); }

bool is_companion_temp_name(std::string_view name, const CompanionPaths& paths) {
  for (const auto* companion : {&paths.part_etag, &paths.segments, &paths.etag, &paths.sha256}) {
    if (platform::is_temp_file_name(name, k_temp_prefix, temp_suffix_for(*companion))) return true;
  }
  return false;
}

}  // namespace

platform::OsResult<platform::TempFile> create_companion_temp(const fs::path& companion) {
  return platform::TempFile::create(folder_of(companion), k_temp_prefix, temp_suffix_for(companion));
}

void remove_companion_leftovers(const fs::path& package) {
  const CompanionPaths paths = companion_paths(package);
  std::vector<fs::path> leftovers;
  std::error_code error;
  for (fs::directory_iterator it(folder_of(package), error), end; !error && it != end; it.increment(error)) {
    std::error_code kind_error;
    if (it->symlink_status(kind_error).type() != fs::file_type::regular) continue;
    if (is_companion_temp_name(it->path().filename().string(), paths)) leftovers.push_back(it->path());
  }
  for (const auto& leftover : leftovers) (void)platform::remove_file(leftover);
}

}  // namespace qn::download
