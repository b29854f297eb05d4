/*
 * Changes and reports the scheduled-update choice. A change passes through fixed stages: the
 * interval and the account are checked before anything is touched, the task and the per-user copy
 * follow, and the settings and the log line come last. The answer is then read back from the
 * stored state and the task rather than built from the arguments.
 */
#include "upkeep/auto_update_mode.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/try.hpp"
#include "upkeep/self_copy.hpp"
#include "upkeep/update_task.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;

constexpr Text k_bad_interval{"检查周期无效", "Invalid check interval"};
constexpr Text k_other_account{"请使用原账号打开安装助手修改定时更新",
                               "Open the installer as the original user to change scheduled updates"};
// The same words in both languages.
constexpr std::string_view k_bad_mode = "未知的自动更新模式";

// Each on its own, every failure ignored; the folder goes only when nothing else is in it.
void remove_self_copy(App& app) {
  auto bin = resolve_bin_dir(app);
  if (!bin) return;
  std::error_code ignored;
  for (std::string_view name : {k_copy_file_name, k_version_file_name, k_task_file_name}) {
    fs::remove(*bin / std::string(name), ignored);
  }
  // is_empty reports through the same error code, so a folder that cannot be read stays.
  if (fs::is_empty(*bin, ignored) && !ignored) fs::remove(*bin, ignored);
}

Result<void> apply_mode(App& app, const std::string& mode, unsigned days) {
  if (mode == "off") {
    // The task goes first: if its deletion fails, the copy it was created with is still in place.
    QN_TRY(delete_update_task());
    remove_self_copy(app);
    return {};
  }
  if (mode == "auto" || mode == "notify") {
    // The refreshed copy's path goes into the task, so the copy has to exist before the task does.
    const fs::path copy = QN_TRY(refresh_self_copy(app));
    return create_update_task(app, copy, days);
  }
  return std::unexpected(new_cmd_error("BAD_MODE", k_bad_mode, mode));
}

}  // namespace

AutoUpdateState get_auto_update(App& app) { return read_auto_update_state(app); }

Result<AutoUpdateState> set_auto_update(App& app, const std::string& mode, std::optional<std::uint8_t> days) {
  // Without `days` the stored interval is kept, and that is already 1, 3 or 7. The check below
  // therefore fails only on a value passed in, such as 0 or 2.
  const unsigned chosen = days ? *days : read_interval_days(load_settings(app));
  if (chosen != 1 && chosen != 3 && chosen != 7) {
    return std::unexpected(new_cmd_error("BAD_INTERVAL", pick(k_bad_interval), "1 / 3 / 7"));
  }
  if (is_cross_account_admin(app)) return std::unexpected(new_cmd_error("TASK_ACCOUNT", pick(k_other_account), ""));
  QN_TRY(apply_mode(app, mode, chosen));
  QN_TRY(update_settings(app, [&mode, chosen](nlohmann::json& settings) {
    settings["auto_update"] = mode;
    settings["interval"] = chosen;
  }));
  write_log_line(app, "[auto] mode -> " + mode);
  return read_auto_update_state(app);
}

}  // namespace qn::upkeep
