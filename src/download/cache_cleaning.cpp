#include "download/cache_cleaning.hpp"

#include <array>

#include "core/arch.hpp"
#include "core/file_error.hpp"
#include "core/try.hpp"
#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"
#include "sources/package_files.hpp"

namespace qn::download {

Result<void> clean_cache_files(const std::filesystem::path& pkg_dir, std::optional<std::string_view> arch,
                               bool partial) {
  auto parsed = QN_TRY(parse_arch(arch));
  const auto name = sources::package_file_name_for_token(arch_name(parsed));
  const CompanionPaths paths = companion_paths(pkg_dir / *name);
  const std::array<const std::filesystem::path*, 3> group =
      partial ? std::array{&paths.part, &paths.part_etag, &paths.segments}
              : std::array{&paths.package, &paths.etag, &paths.sha256};
  for (const auto* path : group) {
    QN_TRY(check_cache_file(*path));
  }
  for (const auto* path : group) {
    if (auto removed = remove_if_present(*path); !removed) return std::unexpected(file_error(removed.error()));
  }
  return {};
}

}  // namespace qn::download
