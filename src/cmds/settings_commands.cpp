/*
 * Applies settings and the package choice in the calling thread and answers before returning.
 * Commands that save resolve the data directory first, then update the stored settings, and only
 * after a successful save change the live language and window title. A failure at either step
 * becomes the rejection.
 */
#include "cmds/settings_commands.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/pkg_dir.hpp"
#include "core/product_config.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/text_util.hpp"
#include "core/ui_language.hpp"
#include "core/utf8.hpp"

namespace qn::cmds {
namespace {

constexpr Text k_window_title{"Quillon 安装助手", "Quillon Desktop Installer"};

// Saves one boolean setting and logs it; the save's failure is the reply and nothing is logged.
void save_flag_setting(const Invocation& call, std::string_view key) {
  const bool enabled = *call.args.flag("enabled");
  // The path itself is not used; resolving it first lets a directory failure be the answer before
  // the settings are touched.
  if (auto dir = resolve_data_dir(call.app); !dir) return call.reply.reject(dir.error());
  auto saved = update_settings(call.app, [&](nlohmann::json& settings) { settings[std::string(key)] = enabled; });
  if (!saved) return call.reply.reject(saved.error());
  // With keep_msix switched on this writes "[settings] keep_msix -> true".
  write_log_line(call.app, fmt::format("[settings] {} -> {}", key, enabled));
  call.reply.resolve(nullptr);
}

}  // namespace

void set_keep_msix(const Invocation& call) { save_flag_setting(call, "keep_msix"); }

void set_self_update_check(const Invocation& call) { save_flag_setting(call, "check_self_update"); }

void clear_local_msix(const Invocation& call) {
  // Clears the choice held by the running process and saves nothing. Without a managed AppCtx the
  // store does nothing, and the answer is still null.
  store_local_msix(call.app, std::nullopt);
  call.reply.resolve(nullptr);
}

void set_language(const Invocation& call) {
  // Lower-cased, never trimmed: a blank makes the choice unknown.
  const std::string language = ascii_lower(*call.args.text("language"));
  // "EN" passes and is saved as "en"; a refusal carries the lower-cased text.
  if (language != "auto" && language != "zh" && language != "en") {
    return call.reply.reject(new_cmd_error("BAD_LANG", pick({"不支持的语言选项", "Unsupported language option"}), language));
  }
  if (auto dir = resolve_data_dir(call.app); !dir) return call.reply.reject(dir.error());
  auto saved = update_settings(call.app, [&](nlohmann::json& settings) { settings["language"] = language; });
  if (!saved) return call.reply.reject(saved.error());
  // The saved setting keeps "auto"; only the live language gets the resolved value. This has to
  // precede the title below, which is picked by the live language.
  store_ui_language(resolve_language(language));
  // With no shell or main window there is no title to change, and the command still succeeds.
  if (Shell* shell = call.app.shell(); shell != nullptr && shell->has_window(k_main_window)) {
    shell->set_window_title(k_main_window, pick(k_window_title));
  }
  const std::string_view effective = ui_language_code();
  write_log_line(call.app, fmt::format("[settings] language -> {} (effective={})", language, effective));
  // Answers with the effective code, not the choice, so "auto" comes back as the language it
  // resolved to.
  call.reply.resolve(std::string(effective));
}

void get_pkg_dir(const Invocation& call) {
  auto dir = resolve_pkg_dir(call.app);
  if (!dir) return call.reply.reject(dir.error());
  // The JSON library throws when it writes invalid UTF-8, so the path goes through the lossy
  // conversion first.
  call.reply.resolve(from_utf8_lossy(dir->string()));
}

}  // namespace qn::cmds
