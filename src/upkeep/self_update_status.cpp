#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/log_writer.hpp"
#include "core/product_config.hpp"
#include "core/settings_store.hpp"
#include "core/versions.hpp"
#include "diagnostics/self_info.hpp"
#include "upkeep/installer_update.hpp"
#include "upkeep/release_query.hpp"

namespace qn::upkeep {
namespace {

// Only a JSON boolean counts; anything else leaves the check on.
bool self_update_check_enabled(App& app) {
  const nlohmann::json settings = load_settings(app);
  const auto found = settings.find("check_self_update");
  return found == settings.end() || !found->is_boolean() || found->get<bool>();
}

bool is_newer_than_ours(std::string_view version) {
  const auto order = compare_versions(version, k_app_version);
  return order && *order == std::strong_ordering::greater;
}

}  // namespace

nlohmann::ordered_json check_self_update(App& app, bool manual) {
  nlohmann::ordered_json status;
  const bool enabled = self_update_check_enabled(app);
  status["enabled"] = enabled;
  status["current_version"] = k_app_version;
  if (!enabled && !manual) {
    status["latest_version"] = nullptr;
    status["has_update"] = false;
    return status;
  }
  const std::optional<std::string> latest = fetch_latest_release();
  const bool has_update = latest && is_newer_than_ours(*latest);
  if (latest) {
    write_log_line(app, fmt::format("[self-update] latest=v{} current=v{} has_update={}", *latest, k_app_version, has_update));
  }
  const diagnostics::InstallerSelfInfo self = diagnostics::read_installer_self_info(app);
  status["build_kind"] = self.kind;
  status["signature_status"] = self.signature;
  status["task_source"] = self.task_origin ? nlohmann::ordered_json(*self.task_origin) : nlohmann::ordered_json(nullptr);
  status["latest_version"] = latest ? nlohmann::ordered_json(*latest) : nlohmann::ordered_json(nullptr);
  status["has_update"] = has_update;
  return status;
}

}  // namespace qn::upkeep
