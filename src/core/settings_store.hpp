#pragma once
// The data directory and `settings.json` with its locked, atomic read-modify-write.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <nlohmann/json_fwd.hpp>

#include "core/cmd_error.hpp"

namespace qn {

class App;

// Edits the settings object in place; it cannot fail.
using SettingsChange = std::function<void(nlohmann::json&)>;

inline constexpr std::string_view k_settings_file_name = "settings.json";

// The per-user data directory, created with its parents when missing.
Result<std::filesystem::path> resolve_data_dir(App& app);

// Never fails: an unusable directory, file or content reads as an empty object.
nlohmann::json load_settings(App& app);

// The file's object. A missing file reads as an empty object, and so does a content that is
// not a JSON object; with backup_invalid set, that content is first copied byte for byte to a
// new `settings-invalid-XXXXXX.bak` beside the file. Any other failure, also of the copy, is
// the I/O error.
std::expected<nlohmann::json, std::error_code> read_settings_file(const std::filesystem::path& path,
                                                                  bool backup_invalid);

// The only writer of settings.json: under the exclusive lock on settings.lock it reads the
// file, applies the change, writes the whole object to a temporary file, flushes it and
// renames it over the file. A failure leaves settings.json as it was.
Result<void> update_settings(App& app, const SettingsChange& change);

// "auto", "zh" or "en".
std::string read_language_setting(const nlohmann::json& settings);
std::string load_language_setting(App& app);
// "auto", "notify" or "off".
std::string read_auto_update_mode(App& app);

}  // namespace qn
