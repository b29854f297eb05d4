/*
 * Both guards ask the download state first, so its error takes precedence; the account and
 * local-package checks then answer with the shared busy error.
 */
#include "upkeep/cache_guards.hpp"

#include "core/run_paths.hpp"
#include "core/try.hpp"
#include "download/download_state.hpp"

namespace qn::upkeep {

Result<void> ensure_export_allowed(App& app) {
  QN_TRY(download::ensure_not_downloading(app));
  if (is_cross_account_admin(app)) return std::unexpected(download::busy_error());
  return {};
}

Result<void> ensure_cleanup_allowed(App& app) {
  QN_TRY(download::ensure_not_downloading(app));
  if (read_local_msix(app) || is_cross_account_admin(app)) return std::unexpected(download::busy_error());
  return {};
}

}  // namespace qn::upkeep
