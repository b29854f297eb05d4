#include "upkeep/tools_action.hpp"

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/arch.hpp"
#include "core/bilingual.hpp"
#include "core/pending.hpp"
#include "core/pkg_dir.hpp"
#include "core/settings_store.hpp"
#include "core/try.hpp"
#include "diagnostics/diagnostics_report.hpp"
#include "download/run_download.hpp"
#include "install/package_verification.hpp"
#include "sources/package_files.hpp"
#include "upkeep/cache_cleanup.hpp"
#include "upkeep/cache_entry.hpp"
#include "upkeep/cache_guards.hpp"
#include "upkeep/offline_export.hpp"
#include "upkeep/tools_overview.hpp"

namespace qn::upkeep {
namespace {

constexpr Text k_bad_action{"操作不可用，请刷新后重试", "Action unavailable. Refresh and retry."};

Result<nlohmann::json> store_limit(App& app, std::optional<std::uint64_t> value) {
  if (!value || *value > download::k_most_limit_mib) return std::unexpected(bad_action_error());
  QN_TRY(save_limit_mib(app, *value));
  return build_tools_overview(app);
}

Result<nlohmann::json> verify_cached(const std::filesystem::path& package, Arch arch) {
  if (!upkeep::is_regular_file(package)) return std::unexpected(bad_action_error());
  const install::VerifiedPackage verified = QN_TRY(install::verify_package_file(package, arch_name(arch)));
  return install::serialize_package_identity(verified);
}

Result<nlohmann::json> export_cached(App& app, Arch arch) {
  QN_TRY(ensure_export_allowed(app));
  return export_offline_bundle(app, arch_name(arch));
}

Result<nlohmann::json> dismiss_pending(App& app) {
  QN_TRY(clear_pending(app));
  return build_tools_overview(app);
}

Result<nlohmann::json> clean_up(App& app, const std::filesystem::path& pkg_dir, Arch arch, bool partial) {
  QN_TRY(clean_up_cache(app, pkg_dir, arch, partial));
  return build_tools_overview(app);
}

}  // namespace

CmdError bad_action_error() { return new_cmd_error("BAD_ACTION", pick(k_bad_action), ""); }

Result<void> save_limit_mib(App& app, std::uint64_t value) {
  return update_settings(app, [value](nlohmann::json& settings) { settings["limit_mib"] = value; });
}

Result<nlohmann::json> tools_action(App& app, std::string_view action, std::optional<std::string_view> arch,
                                    std::optional<std::uint64_t> value) {
  const Arch parsed = QN_TRY(parse_arch(arch));
  const std::filesystem::path pkg_dir = QN_TRY(resolve_pkg_dir(app));
  const std::filesystem::path package = pkg_dir / *sources::package_file_name_for_token(arch_name(parsed));
  if (action == "limit") return store_limit(app, value);
  if (action == "verify") return verify_cached(package, parsed);
  if (action == "export") return export_cached(app, parsed);
  if (action == "dismiss") return dismiss_pending(app);
  if (action == "overview") return build_tools_overview(app);
  if (action == "diagnose") return diagnostics::run_diagnostics(app);
  if (action == "clean-part") return clean_up(app, pkg_dir, parsed, true);
  if (action == "clean-file") return clean_up(app, pkg_dir, parsed, false);
  return std::unexpected(bad_action_error());
}

}  // namespace qn::upkeep
