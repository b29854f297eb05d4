/*
 * Shows a native dialog and passes the answer to the shared path validators. Both entry points
 * work alike: they find the DialogPort, ask it, convert the pick with path_text_of, then validate
 * and store the choice. A cancelled dialog is a success without a value, so it changes nothing and
 * raises no error.
 */
#include "cmds/pickers.hpp"

#include <filesystem>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmds/package_choice.hpp"
#include "core/app_handle.hpp"
#include "core/bilingual.hpp"
#include "core/dialog_port.hpp"
#include "core/pkg_dir.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"

namespace qn::cmds {
namespace {

namespace fs = std::filesystem;

constexpr Text k_dir_title{"选择安装包下载目录", "Select package download folder"};
constexpr Text k_msix_title{"选择官方 Quillon 安装包 (.msix)", "Select official Quillon package (.msix)"};
constexpr std::string_view k_msix_filter_name = "MSIX Package";
constexpr Text k_bad_dir{"无法识别所选目录", "Unable to resolve selected folder"};
constexpr Text k_bad_file{"无法读取所选文件路径", "Unable to resolve selected file path"};
constexpr Text k_no_dialogs{"无法打开对话框", "Unable to open the dialog"};
constexpr Text k_no_dialogs_hint{"此运行方式不提供系统对话框。", "This run of the assistant has no system dialogs."};
constexpr std::string_view k_not_utf8 = "the path is not valid UTF-8 text";

std::optional<fs::path> start_folder(App& app) {
  // A folder that cannot be resolved only costs the dialog its starting point; the error is
  // dropped and the picker still opens.
  auto folder = resolve_pkg_dir(app);
  return folder ? std::optional(*folder) : std::nullopt;
}

Result<DialogPort*> dialogs_of(App& app) {
  // The port is optional state of the App: a run without one gets an error here, so the callers
  // need no null test.
  if (auto* dialogs = app.state<DialogPort>()) return dialogs;
  return std::unexpected(cmd_error_with_hint("DIALOG_UNAVAILABLE", pick(k_no_dialogs), std::string(pick(k_no_dialogs_hint))));
}

// The chosen path as text, nothing when cancelled, or the conversion's failure text. A path
// whose name is not text is refused rather than mangled: a replaced character would name
// another folder or file than the one chosen.
std::expected<std::optional<std::string>, std::string> path_text_of(const DialogPick& pick) {
  if (std::holds_alternative<DialogCancelled>(pick)) return std::nullopt;
  if (const auto* failure = std::get_if<NotAFileSystemPath>(&pick)) return std::unexpected(failure->error);
  std::string text = std::get<fs::path>(pick).string();
  // The parameter hides the pick() function here, so this text exists in one language only; the
  // callers attach it as the hint to a message that pick() has chosen.
  if (!is_valid_utf8(text)) return std::unexpected(std::string(k_not_utf8));
  return text;
}

}  // namespace

Result<std::optional<std::string>> pick_dir_dialog(App& app) {
  auto dialogs = QN_TRY(dialogs_of(app));
  const DialogPick choice = dialogs->pick_folder(FolderPickRequest{std::string(pick(k_dir_title)), start_folder(app)});
  auto text = path_text_of(choice);
  if (!text) return std::unexpected(cmd_error_with_hint("BAD_DIR", pick(k_bad_dir), text.error()));
  // The test above was for a failed conversion, this one is for a cancelled dialog; only after
  // both may the double star below be used.
  if (!*text) return std::nullopt;
  auto saved = QN_TRY(set_package_dir(app, **text));
  return std::optional(std::move(saved));
}

Result<std::optional<std::string>> pick_msix_dialog(App& app) {
  auto dialogs = QN_TRY(dialogs_of(app));
  const DialogPick choice = dialogs->pick_file(
      FilePickRequest{std::string(pick(k_msix_title)), start_folder(app), std::string(k_msix_filter_name), "msix"});
  auto text = path_text_of(choice);
  if (!text) return std::unexpected(cmd_error_with_hint("BAD_PACKAGE", pick(k_bad_file), text.error()));
  if (!*text) return std::nullopt;
  // The dialog's msix filter is not relied on: select_local_msix checks the file and its extension
  // itself.
  auto chosen = QN_TRY(select_local_msix(app, **text));
  return std::optional(std::move(chosen));
}

}  // namespace qn::cmds
