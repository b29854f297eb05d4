/*
 * Ends the process, reveals the window and hands out the pending resume action, all in the calling
 * thread. Exit goes through the window's loop when the shell accepts the request and falls back to
 * ending the process directly.
 */
#include "cmds/window_commands.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/log_writer.hpp"
#include "core/product_config.hpp"
#include "core/run_paths.hpp"
#include "core/window_flags.hpp"
#include "platform/console.hpp"
#include "upkeep/ready_hook.hpp"

namespace qn::cmds {

bool end_process_soon(App& app) {
  Shell* shell = app.shell();
  // False covers both a missing shell and a refused request, so callers need only one fallback.
  return shell != nullptr && shell->request_exit(0);
}

namespace {

bool main_window_visible(App& app) {
  Shell* shell = app.shell();
  return shell != nullptr && shell->has_window(k_main_window) && shell->is_window_visible(k_main_window);
}

}  // namespace

void exit_app(const Invocation& call) {
  write_log_line(call.app, "[app] exit");
  const bool posted = end_process_soon(call.app);
  call.reply.resolve(nullptr);
  // Comes after the answer, because nothing behind a direct exit would run and the page would get
  // no reply.
  if (!posted) platform::exit_process(0);
}

void show_window(const Invocation& call) {
  const std::optional<bool> styled = *call.args.optional_flag("styled");
  if (styled) write_log_line(call.app, fmt::format("[ui] ready styled={}", *styled));
  // During an automatic run the silent worker alone decides whether the user sees the window.
  if (!auto_run_active()) {
    show_main_window(call.app);
    // The hook needs styled to be true and the window to be visible after the show; an absent or
    // false styled skips it.
    if (styled.value_or(false) && main_window_visible(call.app)) upkeep::run_ready_hook_once(call.app);
  }
  call.reply.resolve(nullptr);
}

void take_resume_action(const Invocation& call) {
  auto* ctx = call.app.state<AppCtx>();
  // Without a managed AppCtx the answer is null, as it is when no action is pending.
  std::optional<std::string> action = ctx ? ctx->resume.take() : std::nullopt;
  call.reply.resolve(action ? nlohmann::ordered_json(*action) : nlohmann::ordered_json(nullptr));
}

}  // namespace qn::cmds
