#include "upkeep/tools_overview.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/arch.hpp"
#include "core/history.hpp"
#include "core/json_document.hpp"
#include "core/pending.hpp"
#include "core/pkg_dir.hpp"
#include "core/settings_store.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "diagnostics/alternative_drive.hpp"
#include "download/run_download.hpp"
#include "upkeep/cache_entry.hpp"

namespace qn::upkeep {
namespace {

nlohmann::json member_or_null(const nlohmann::json& settings, const char* key) {
  const auto it = settings.find(key);
  return it == settings.end() ? nlohmann::json(nullptr) : *it;
}

nlohmann::json time_or_null(const nlohmann::json& settings, const char* key) {
  nlohmann::json value = member_or_null(settings, key);
  return is_non_negative_integer(value) ? value : nlohmann::json(nullptr);
}

nlohmann::json first_history_entries(const nlohmann::json& settings) {
  std::vector<nlohmann::json> entries = filter_history(member_or_null(settings, "history"));
  if (entries.size() > k_overview_history_entries) entries.resize(k_overview_history_entries);
  return nlohmann::json(std::move(entries));
}

}  // namespace

nlohmann::json overview_settings_members(const nlohmann::json& settings, const std::filesystem::path& pkg_dir) {
  const auto pending = deserialize_pending(settings, pkg_dir);
  return {
      {"history", first_history_entries(settings)},
      {"last_check", time_or_null(settings, "last_check")},
      {"last_install", time_or_null(settings, "last_install")},
      {"last_provision", time_or_null(settings, "last_provision")},
      {"limit", download::limit_mib_from_settings(settings)},
      {"pending", pending ? serialize_pending(*pending) : nlohmann::json(nullptr)},
  };
}

Result<nlohmann::json> build_tools_overview(App& app) {
  const std::filesystem::path pkg_dir = QN_TRY(resolve_pkg_dir(app));
  const nlohmann::json settings = load_settings(app);
  nlohmann::json overview = overview_settings_members(settings, pkg_dir);
  overview["entries"] = nlohmann::json::array({build_cache_entry(pkg_dir, Arch::x64), build_cache_entry(pkg_dir, Arch::arm64)});
  overview["directory"] = from_utf8_lossy(pkg_dir.string());
  const auto suggestion = diagnostics::find_alternative_drive(pkg_dir);
  overview["suggestion"] = suggestion ? nlohmann::json(*suggestion) : nlohmann::json(nullptr);
  return overview;
}

}  // namespace qn::upkeep
