/*
 * Validates a folder or package path and makes it the current choice. set_package_dir refuses
 * during a download, then runs check_and_save_dir, under the lock of the override slot when there
 * is an AppCtx; every check there must pass before the settings change. select_local_msix judges
 * the path by file type and name, without opening the package, and passes it to store_local_msix.
 * Both log a choice only once it has been accepted.
 */
#include "cmds/package_choice.hpp"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/path_text.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "download/download_state.hpp"
#include "platform/file.hpp"
#include "platform/os_error.hpp"
#include "platform/temporary_file.hpp"

namespace qn::cmds {
namespace {

namespace fs = std::filesystem;

constexpr Text k_dir_empty{"目录不能为空", "Directory path cannot be empty"};
constexpr Text k_dir_empty_hint{"请输入一个有效的目录路径。", "Please enter a valid folder path."};
constexpr Text k_dir_not_absolute{"请填写绝对路径", "Please enter an absolute path"};
constexpr Text k_dir_not_absolute_hint{"例如 D:\\Downloads", "For example: D:\\Downloads"};
constexpr Text k_dir_create_failed{"无法创建目录", "Unable to create directory"};
constexpr Text k_dir_not_writable{"目录不可写", "Directory is not writable"};
constexpr Text k_package_not_found{"找不到所选的安装包文件", "Selected package file not found"};
constexpr Text k_package_not_msix{"请选择 .msix 格式的官方安装包", "Please select an official .msix package file"};

// Both languages join the folder and the system's words with the full-width colon.
std::string folder_failure_hint(std::string_view folder, const std::error_code& error) {
  return fmt::format("{}：{}", folder, platform::os_error_text(error));
}

CmdError bad_dir(const Text& message, std::string hint) { return cmd_error_with_hint("BAD_DIR", pick(message), std::move(hint)); }

// Windows' rule of the text, and this machine's own: a drive-letter form is not a place here.
bool is_absolute_folder_text(std::string_view text) {
  return is_absolute_path_text(text) && fs::path(text).is_absolute();
}

// A new file under a fresh random name takes two bytes and goes again.
std::error_code probe_writable(const fs::path& folder) {
  // Writing a real file shows what attributes or access lists alone may not, such as a full disk
  // or a read-only share.
  auto probe = platform::TempFile::create(folder, ".tmp", "");
  if (!probe) return probe.error();
  if (auto written = probe->write("ok"); !written) return written.error();
  auto closed = probe->keep();
  if (!closed) return closed.error();
  std::error_code removed;
  fs::remove(*closed, removed);
  // A probe that cannot be deleted also makes the folder count as unwritable.
  return removed;
}

Result<std::string> check_and_save_dir(App& app, std::string_view path_text,
                                       std::optional<fs::path>* override_slot) {
  // Trimmed first, so " D:\Packages " is checked, created and saved as "D:\Packages".
  const std::string folder(trim_ws(path_text));
  if (folder.empty()) return std::unexpected(bad_dir(k_dir_empty, std::string(pick(k_dir_empty_hint))));
  // Tested before anything is created: a relative path would make a folder under the current
  // working directory.
  if (!is_absolute_folder_text(folder)) {
    return std::unexpected(bad_dir(k_dir_not_absolute, std::string(pick(k_dir_not_absolute_hint))));
  }
  std::error_code error;
  fs::create_directories(folder, error);
  // The error code is tested rather than the return value, which is also false for a folder that
  // already exists.
  if (error) return std::unexpected(bad_dir(k_dir_create_failed, folder_failure_hint(folder, error)));
  if (auto unwritable = probe_writable(folder)) {
    return std::unexpected(bad_dir(k_dir_not_writable, folder_failure_hint(folder, unwritable)));
  }
  QN_TRY(resolve_data_dir(app));
  // The override is dropped only after this succeeds, so a failed save leaves the --pkg-dir=
  // folder in force.
  QN_TRY(update_settings(app, [&](nlohmann::json& settings) { settings["pkg_dir"] = folder; }));
  // The saved folder now rules for the rest of the process, also over --pkg-dir=.
  if (override_slot != nullptr) override_slot->reset();
  return folder;
}

}  // namespace

bool has_msix_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  // In "app.v2.MSIX" the last dot is at 6 and "MSIX" matches; ".msix" has its dot at 0 and is
  // refused.
  if (dot == std::string_view::npos || dot == 0) return false;
  return equals_ascii_ci(file_name.substr(dot + 1), "msix");
}

Result<std::string> set_package_dir(App& app, std::string_view path_text) {
  // Asked before the slot is locked; an error ends the call with nothing changed.
  QN_TRY(download::ensure_not_downloading(app));
  Result<std::string> outcome;
  if (auto* ctx = app.state<AppCtx>()) {
    outcome = ctx->pkg_dir.with_lock(
        [&](std::optional<fs::path>& override_slot) { return check_and_save_dir(app, path_text, &override_slot); });
  } else {
    // Without an AppCtx there is no override to drop; the null slot skips the reset, and the
    // folder is still checked and saved.
    outcome = check_and_save_dir(app, path_text, nullptr);
  }
  if (outcome) write_log_line(app, fmt::format("[settings] pkg_dir -> {}", *outcome));
  return outcome;
}

Result<std::string> select_local_msix(App& app, std::string_view path_text) {
  const fs::path path(path_text);
  const std::string hint(path_text);
  std::error_code error;
  // With an error code, a missing or unreachable path gives false rather than an exception and
  // ends as the not-found refusal.
  if (!fs::is_regular_file(path, error)) {
    return std::unexpected(cmd_error_with_hint("BAD_PACKAGE", pick(k_package_not_found), hint));
  }
  const std::string name = path.filename().string();
  if (name.empty() || name == ".." || !has_msix_extension(name)) {
    return std::unexpected(cmd_error_with_hint("BAD_PACKAGE", pick(k_package_not_msix), hint));
  }
  // Reached only after both checks, so a refused path leaves the earlier choice in place.
  store_local_msix(app, path);
  write_log_line(app, fmt::format("[local] selected msix: {}", path_text));
  return std::string(path_text);
}

}  // namespace qn::cmds
