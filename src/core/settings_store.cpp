#include "core/settings_store.hpp"

#include <array>
#include <exception>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/bilingual.hpp"
#include "core/json_document.hpp"
#include "core/product_config.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store_detail.hpp"
#include "core/try.hpp"
#include "platform/env.hpp"
#include "platform/file.hpp"
#include "platform/os_error.hpp"
#include "platform/temporary_file.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using platform::OsResult;

constexpr Text k_locate_failed{"无法确定数据目录", "Unable to locate app data directory"};
constexpr Text k_create_failed{"无法创建数据目录", "Unable to create app data directory"};
constexpr Text k_save_failed{"无法保存设置", "Unable to save settings"};

constexpr std::string_view k_temp_prefix = ".tmp";
constexpr std::string_view k_backup_prefix = "settings-invalid-";
constexpr std::string_view k_backup_suffix = ".bak";
constexpr std::size_t k_copy_block = 64 * 1024;

fs::path lock_path_for(const fs::path& settings_path) {
  fs::path lock = settings_path;
  return lock.replace_extension("lock");
}

CmdError save_error(std::string hint) {
  return cmd_error_with_hint("IO_ERROR", pick(k_save_failed), std::move(hint));
}

// Threads of this process queue here before they contend for the file lock. Never destroyed:
// a detached thread may still save while the process ends.
std::mutex& settings_writer_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// The whole file, or one byte more than the document cap, which is enough to refuse it.
OsResult<std::string> read_capped(platform::File& file) {
  std::string bytes;
  std::array<char, k_copy_block> block{};
  while (bytes.size() <= k_max_document_bytes) {
    auto got = QN_TRY(file.read_some(block));
    if (got == 0) break;
    bytes.append(block.data(), got);
  }
  return bytes;
}

// Copies the open file from its start into a new backup beside it, flushed to disk before it
// counts. The copy comes from the same open file, so it holds exactly the bytes that were
// refused, however large they are.
OsResult<void> back_up_invalid_file(platform::File& file, const fs::path& folder) {
  QN_TRY(file.seek_to_start());
  auto backup = QN_TRY(platform::TempFile::create(folder, k_backup_prefix, k_backup_suffix));
  std::array<char, k_copy_block> block{};
  for (;;) {
    auto got = QN_TRY(file.read_some(block));
    if (got == 0) break;
    QN_TRY(backup.write({block.data(), got}));
  }
  QN_TRY(backup.flush_to_disk());
  QN_TRY(backup.keep());
  return {};
}

std::string settings_text(const nlohmann::json& settings) {
  return settings.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Steps 2 to 7 of a save; the lock is released when `lock` closes on return.
OsResult<void> save_locked(const fs::path& dir, const SettingsChange& change,
                           const std::function<void()>& before_rename) {
  const fs::path settings_path = dir / k_settings_file_name;
  auto lock = QN_TRY(platform::open_file(lock_path_for(settings_path), platform::FileOpen::lock));
  QN_TRY(lock.lock_exclusive());

  auto settings = QN_TRY(read_settings_file(settings_path, true));
  change(settings);
  const std::string text = settings_text(settings);

  auto temp = QN_TRY(platform::TempFile::create(dir, k_temp_prefix, ""));
  QN_TRY(temp.write(text));
  QN_TRY(temp.flush_to_disk());
  if (before_rename) before_rename();
  return temp.persist(settings_path);
}

}  // namespace

Result<fs::path> resolve_data_dir(App& app) {
  auto base = platform::local_app_data_folder();
  if (!base) return std::unexpected(cmd_error_with_hint("IO_ERROR", pick(k_locate_failed), base.error()));
  fs::path dir = *base / std::string(k_app_identifier);
  // The override names the local application-data folder of the user who started an elevated
  // copy, so it keeps the default folder's own name.
  if (auto override_dir = read_data_dir_override(app)) {
    const fs::path name = dir.filename();
    dir = name.empty() ? *override_dir : *override_dir / name;
  }
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return std::unexpected(cmd_error_with_hint("IO_ERROR", pick(k_create_failed), platform::os_error_text(error)));
  return dir;
}

std::expected<nlohmann::json, std::error_code> read_settings_file(const fs::path& path, bool backup_invalid) {
  // Never through a link, and never anything but a regular file: a pipe planted here must not
  // hold up every start that reads the settings.
  auto file = platform::open_file(path, platform::FileOpen::read);
  if (!file) {
    if (file.error() == std::errc::no_such_file_or_directory) return nlohmann::json::object();
    return std::unexpected(file.error());
  }
  auto bytes = QN_TRY(read_capped(*file));
  if (auto value = parse_json_document(bytes); value && value->is_object()) return std::move(*value);
  if (backup_invalid) {
    QN_TRY(back_up_invalid_file(*file, path.parent_path()));
  }
  return nlohmann::json::object();
}

nlohmann::json load_settings(App& app) {
  auto dir = resolve_data_dir(app);
  if (!dir) return nlohmann::json::object();
  auto value = read_settings_file(*dir / k_settings_file_name, false);
  return value ? std::move(*value) : nlohmann::json::object();
}

Result<void> update_settings(App& app, const SettingsChange& change) {
  return detail::update_settings_with_hook(app, change, nullptr);
}

namespace detail {

Result<void> update_settings_with_hook(App& app, const SettingsChange& change,
                                       const std::function<void()>& before_rename) {
  auto dir = QN_TRY(resolve_data_dir(app));
  try {
    std::lock_guard in_process(settings_writer_mutex());
    if (auto saved = save_locked(dir, change, before_rename); !saved) {
      return std::unexpected(save_error(platform::os_error_text(saved.error())));
    }
    return {};
  } catch (const std::exception& failure) {
    // A change step that throws (a JSON type error) leaves the file untouched like any failure.
    return std::unexpected(save_error(failure.what()));
  } catch (...) {
    return std::unexpected(save_error("unknown failure"));
  }
}

}  // namespace detail

std::string read_language_setting(const nlohmann::json& settings) {
  if (!settings.is_object()) return "auto";
  auto it = settings.find("language");
  if (it != settings.end() && it->is_string()) {
    const auto& value = it->get_ref<const std::string&>();
    if (value == "zh" || value == "en" || value == "auto") return value;
  }
  return "auto";
}

std::string load_language_setting(App& app) { return read_language_setting(load_settings(app)); }

std::string read_auto_update_mode(App& app) {
  const nlohmann::json settings = load_settings(app);
  auto it = settings.find("auto_update");
  if (it != settings.end() && it->is_string()) {
    const auto& value = it->get_ref<const std::string&>();
    if (value == "auto" || value == "notify") return value;
  }
  return "off";
}

}  // namespace qn
