#include "core/pkg_dir.hpp"

#include <string>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/path_text.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/text_util.hpp"
#include "platform/entry_facts.hpp"

namespace qn {

std::optional<std::filesystem::path> usable_pkg_dir_setting(const nlohmann::json& settings) {
  if (!settings.is_object()) return std::nullopt;
  auto it = settings.find("pkg_dir");
  if (it == settings.end() || !it->is_string()) return std::nullopt;
  const std::string_view text = trim_ws(it->get_ref<const std::string&>());
  if (text.empty() || !is_absolute_path_text(text)) return std::nullopt;
  std::filesystem::path path{std::string(text)};
  // A link or junction could be turned to another folder behind the user's back.
  if (!platform::is_plain_directory(path)) return std::nullopt;
  return path;
}

Result<std::filesystem::path> resolve_pkg_dir(App& app) {
  if (auto* ctx = app.state<AppCtx>()) {
    if (auto chosen = ctx->pkg_dir.get()) return *chosen;
  }
  if (auto setting = usable_pkg_dir_setting(load_settings(app))) return *setting;
  return resolve_data_dir(app);
}

}  // namespace qn
