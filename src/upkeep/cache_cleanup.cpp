/*
 * Removes one group of cached files together with the pending record that relied on them. The
 * record is chosen before the files go and compared again when it is cleared, so the choice
 * reflects the old files and the write reflects the settings of that moment.
 */
#include "upkeep/cache_cleanup.hpp"

#include <nlohmann/json.hpp>

#include "core/settings_store.hpp"
#include "core/try.hpp"
#include "download/cache_cleaning.hpp"
#include "download/companion_paths.hpp"
#include "sources/package_files.hpp"
#include "upkeep/cache_entry.hpp"
#include "upkeep/cache_guards.hpp"

namespace qn::upkeep {

std::optional<Pending> match_pending(const std::optional<Pending>& pending, Arch arch, bool partial,
                                     bool part_existed) {
  if (!pending || pending->arch != arch_name(arch)) return std::nullopt;
  // For a download record with a part file, partial=true selects it and partial=false does not;
  // without a part file it is the other way round.
  const bool selected = pending->mode == "download" ? partial == part_existed : !partial;
  return selected ? pending : std::nullopt;
}

Result<void> clear_pending_if_equal(App& app, const std::filesystem::path& pkg_dir, const Pending& record) {
  return update_settings(app, [&](nlohmann::json& settings) {
    // The record is read again from the settings being updated, not from the copy loaded earlier.
    if (deserialize_pending(settings, pkg_dir) == record) settings["pending"] = nullptr;
  });
}

Result<void> clean_up_cache(App& app, const std::filesystem::path& pkg_dir, Arch arch, bool partial) {
  QN_TRY(ensure_cleanup_allowed(app));
  const std::string_view name = arch_name(arch);
  const auto paths = download::companion_paths(pkg_dir / *sources::package_file_name_for_token(name));
  // Whether a download record belongs to the partial group depends on the part file as it was
  // before anything went.
  const bool part_existed = upkeep::is_regular_file(paths.part);
  const auto selected = match_pending(deserialize_pending(load_settings(app), pkg_dir), arch, partial, part_existed);
  QN_TRY(download::clean_cache_files(pkg_dir, name, partial));
  if (selected) QN_TRY(clear_pending_if_equal(app, pkg_dir, *selected));
  return {};
}

}  // namespace qn::upkeep
