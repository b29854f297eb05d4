/*
 * Refuses what can be refused at once in the calling thread, then hands the slower desktop work to
 * a blocking job that shares the command's reply. Small adapters turn the jobs' differing results
 * into the one JSON result type. The pickers and the local package choice first make sure that no
 * download is running.
 */
#include "cmds/shell_commands.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cmds/app_launch.hpp"
#include "cmds/async_frame.hpp"
#include "cmds/folder_opening.hpp"
#include "cmds/package_choice.hpp"
#include "cmds/pickers.hpp"
#include "cmds/repo_links.hpp"
#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/pkg_dir.hpp"
#include "core/run_paths.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "download/download_state.hpp"

namespace qn::cmds {
namespace {

using nlohmann::ordered_json;

constexpr Text k_cross_account_launch{"当前窗口运行在借用的管理员账号下", "Running under a different administrator account"};
constexpr Text k_cross_account_launch_hint{"请先关闭安装助手，再从当前桌面的 Windows 开始菜单打开 Quillon。",
                                           "Close this installer first, then open Quillon from your Windows Start Menu."};

// Success without a value becomes JSON null; an error is passed on by QN_TRY.
Result<ordered_json> as_null(Result<void> done) {
  QN_TRY(std::move(done));
  return nullptr;
}

// An empty choice is a success with null, so the page can tell it from a failure.
Result<ordered_json> as_text_or_null(Result<std::optional<std::string>> chosen) {
  auto text = QN_TRY(std::move(chosen));
  return text ? ordered_json(*text) : ordered_json(nullptr);
}

Result<ordered_json> as_text(Result<std::string> text) {
  return ordered_json(QN_TRY(std::move(text)));
}

}  // namespace

void launch_app(const Invocation& call) {
  App& app = call.app;
  // Tested before a job is posted, so under a borrowed administrator account the launch is never
  // attempted and the user gets a hint instead.
  if (is_cross_account_admin(app)) {
    return call.reply.reject(
        cmd_error_with_hint("CROSS_ACCOUNT_LAUNCH", pick(k_cross_account_launch), std::string(pick(k_cross_account_launch_hint))));
  }
  // The job may run after this function has returned, so it captures the App, which lives until
  // the process ends, and not the call.
  run_blocking_job(call.reply, [&app] { return as_null(launch_served_app(app)); });
}

void open_pkg_dir(const Invocation& call) {
  auto folder = resolve_pkg_dir(call.app);
  if (!folder) return call.reply.reject(folder.error());
  write_log_line(call.app, fmt::format("[settings] open pkg_dir: {}", from_utf8_lossy(folder->string())));
  // The job owns a copy of the path, since the local result is gone once this function returns.
  run_blocking_job(call.reply, [folder = *folder] { return as_null(open_dir_in_explorer(folder)); });
}

void set_pkg_dir(const Invocation& call) {
  App& app = call.app;
  // The path is copied out of the arguments while the lambda is built, so the job never reads the
  // invocation.
  run_blocking_job(call.reply, [&app, path = *call.args.text("path")] { return as_text(set_package_dir(app, path)); });
}

void pick_pkg_dir(const Invocation& call) {
  // Refusing here keeps the dialog from opening at all during a download.
  if (auto idle = download::ensure_not_downloading(call.app); !idle) return call.reply.reject(idle.error());
  App& app = call.app;
  run_blocking_job(call.reply, [&app] { return as_text_or_null(pick_dir_dialog(app)); });
}

void pick_local_msix(const Invocation& call) {
  if (auto idle = download::ensure_not_downloading(call.app); !idle) return call.reply.reject(idle.error());
  App& app = call.app;
  run_blocking_job(call.reply, [&app] { return as_text_or_null(pick_msix_dialog(app)); });
}

void open_repo_url(const Invocation& call) {
  auto link = resolve_repo_link(*call.args.text("target"));
  if (!link) return call.reply.reject(link.error());
  // "issues" is logged, while "download:release:1.9.1" is opened without a line.
  if (link->logged) write_log_line(call.app, fmt::format("[app] open url: {}", link->url));
  run_blocking_job(call.reply, [url = link->url] { return as_null(open_link_in_browser(url)); });
}

void set_local_msix(const Invocation& call) {
  // No job is posted in this command: the check, the selection and the answer all happen before it
  // returns.
  if (auto idle = download::ensure_not_downloading(call.app); !idle) return call.reply.reject(idle.error());
  auto chosen = select_local_msix(call.app, *call.args.text("path"));
  if (!chosen) return call.reply.reject(chosen.error());
  call.reply.resolve(*chosen);
}

}  // namespace qn::cmds
