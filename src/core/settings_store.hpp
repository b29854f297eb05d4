#pragma once
// The data directory and `settings.json` with its locked, atomic read-modify-write.
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/cmd_error.hpp"

namespace qn {

class App;

Result<std::filesystem::path> resolve_data_dir(App& app);

// Never fails: an unusable directory, file or content reads as an empty object.
nlohmann::json load_settings(App& app);

// The file's object; a missing file is an empty object, an unusable content too (copied aside
// first to a new settings-invalid-*.bak when backup_invalid is set). The error is an I/O failure text.
std::expected<nlohmann::json, std::string> read_settings_file(const std::filesystem::path& path, bool backup_invalid);

// The only writer of settings.json.
Result<void> update_settings(App& app, const std::function<void(nlohmann::json&)>& change);

// "auto", "zh" or "en".
std::string read_language_setting(const nlohmann::json& settings);
std::string load_language_setting(App& app);
// "auto", "notify" or "off".
std::string read_auto_update_mode(App& app);

}  // namespace qn
