#include "core/package_dir.hpp"

#include <string>

#include "core/app.hpp"
#include "core/app_ctx.hpp"
#include "core/settings_store.hpp"
#include "core/text_util.hpp"

namespace qn {
namespace {

// An absolute path naming an existing folder that is itself no link; anything else is
// silently ignored so that a stale setting never blocks a download.
std::optional<std::filesystem::path> usable_pkg_dir_setting(const nlohmann::json& settings) {
  auto it = settings.find("pkg_dir");
  if (it == settings.end() || !it->is_string()) return std::nullopt;
  const std::string text(trim_ws(it->get_ref<const std::string&>()));
  if (text.empty()) return std::nullopt;
  const std::filesystem::path path(text);
  if (!path.is_absolute()) return std::nullopt;
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::is_directory(status)) return std::nullopt;
  return path;
}

}  // namespace

Result<std::filesystem::path> resolve_pkg_dir(App& app) {
  if (auto* ctx = app.state<AppCtx>()) {
    if (auto chosen = ctx->pkg_dir.get()) return *chosen;
  }
  if (auto setting = usable_pkg_dir_setting(load_settings(app))) return *setting;
  return resolve_data_dir(app);
}

}  // namespace qn
