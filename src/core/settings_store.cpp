#include "core/settings_store.hpp"

#include <fstream>
#include <sstream>

#include "core/app.hpp"
#include "core/app_ctx.hpp"
#include "core/app_context.hpp"
#include "core/bilingual.hpp"
#include "platform/env.hpp"

namespace qn {

Result<std::filesystem::path> resolve_data_dir(App& app) {
  auto base = platform::local_app_data_folder();
  if (!base) return std::unexpected(new_cmd_error("IO_ERROR", pick({"无法确定数据目录", "Unable to locate app data directory"}), base.error()));
  std::filesystem::path dir = *base / std::string(k_app_identifier);
  if (auto override_dir = read_data_dir_override(app)) dir = *override_dir / dir.filename();
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return std::unexpected(new_cmd_error("IO_ERROR", pick({"无法创建数据目录", "Unable to create app data directory"}), error.message()));
  return dir;
}

std::expected<nlohmann::json, std::string> read_settings_file(const std::filesystem::path& path, bool) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nlohmann::json::object();
  std::stringstream buffer;
  buffer << in.rdbuf();
  auto value = nlohmann::json::parse(buffer.str(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return nlohmann::json::object();
  return value;
}

nlohmann::json load_settings(App& app) {
  auto dir = resolve_data_dir(app);
  if (!dir) return nlohmann::json::object();
  auto value = read_settings_file(*dir / "settings.json", false);
  return value ? *value : nlohmann::json::object();
}

Result<void> update_settings(App&, const std::function<void(nlohmann::json&)>&) {
  return std::unexpected(new_cmd_error("IO_ERROR", "Unable to save settings", "not built yet"));
}

std::string read_language_setting(const nlohmann::json& settings) {
  auto it = settings.find("language");
  if (it != settings.end() && it->is_string()) {
    const auto& value = it->get_ref<const std::string&>();
    if (value == "zh" || value == "en" || value == "auto") return value;
  }
  return "auto";
}

std::string load_language_setting(App& app) { return read_language_setting(load_settings(app)); }

std::string read_auto_update_mode(App& app) {
  auto settings = load_settings(app);
  auto it = settings.find("auto_update");
  if (it != settings.end() && it->is_string()) {
    const auto& value = it->get_ref<const std::string&>();
    if (value == "auto" || value == "notify") return value;
  }
  return "off";
}

}  // namespace qn
