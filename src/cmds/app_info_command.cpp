/*
 * Gathers the start-up facts into one ordered JSON object and resolves the call's reply with it,
 * all on the calling thread. The settings are loaded once and serve the language, the switches and
 * the pending state. The language is resolved and stored for the whole process on the way, so the
 * call changes state as well as reading it. Facts that are absent appear as null instead of
 * leaving their key out.
 */
#include "cmds/app_info_command.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cmds/headless/args.hpp"
#include "core/arch.hpp"
#include "core/pending.hpp"
#include "core/product_config.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/ui_language.hpp"
#include "core/utf8.hpp"
#include "core/window_flags.hpp"
#include "diagnostics/os_version.hpp"
#include "install/appmodel_repository.hpp"
#include "platform/system_facts.hpp"

namespace qn::cmds {
namespace {

// A value of another type counts as missing: "check_self_update": "no" is a string, so the
// fallback true is returned.
bool bool_setting(const nlohmann::json& settings, const char* key, bool fallback) {
  auto found = settings.find(key);
  return found != settings.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

// The rest of the first argument that begins with the prefix; empty when nothing follows it.
std::optional<std::string> value_after(const std::vector<std::string>& args, std::string_view prefix) {
  // The first match wins. "--resume-update=1.2" gives "1.2", while a bare "--resume-update=" gives
  // an empty string, which is reported as text and not as null.
  auto found = std::ranges::find_if(args, [&](const std::string& arg) { return arg.starts_with(prefix); });
  if (found == args.end()) return std::nullopt;
  return found->substr(prefix.size());
}

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

void app_info(const Invocation& call) {
  App& app = call.app;
  const nlohmann::json settings = load_settings(app);
  const std::string language = read_language_setting(settings);
  // This must come before ui_language_code() is read below, or effective_lang would report the
  // language in use before this call.
  store_ui_language(resolve_language(language));
  const std::vector<std::string>& args = app.args();
  const install::RepositoryScan registered = install::scan_appmodel_repository();
  const std::optional<std::filesystem::path> local = read_local_msix(app);

  nlohmann::ordered_json info;
  info["os"] = diagnostics::describe_os_version();
  info["resume_first_install"] = has_arg(args, "--resume-first-install");
  info["resume_update"] = optional_text(value_after(args, "--resume-update="));
  // Every scan result other than newest becomes null here, so the reader of the reply cannot tell
  // those results apart.
  info["registered_version"] = optional_text(registered.kind == install::RepositoryScan::Kind::newest
                                                 ? std::optional(registered.version)
                                                 : std::nullopt);
  info["version"] = k_app_version;
  info["arch"] = detect_cpu_arch();
  info["admin"] = platform::is_user_an_admin();
  info["cross_account_admin"] = is_cross_account_admin(app);
  info["auto_update_running"] = auto_run_active();
  info["check_self_update"] = bool_setting(settings, "check_self_update", true);
  info["skip_check"] = has_arg(args, "--no-update-check");
  info["update_rolled_back"] = has_arg(args, "--update-rolled-back");
  info["keep_msix"] = bool_setting(settings, "keep_msix", false);
  // This is the setting as read, before resolving; effective_lang holds what it was resolved to.
  info["language"] = language;
  info["effective_lang"] = ui_language_code();
  // A path may hold bytes that are not valid UTF-8, and the JSON library throws on those when it
  // writes text, so they are converted first.
  info["local_msix"] = local ? nlohmann::ordered_json(from_utf8_lossy(local->string())) : nlohmann::ordered_json(nullptr);
  serialize_pending_field(info, read_pending(app, settings));
  call.reply.resolve(std::move(info));
}

}  // namespace qn::cmds
