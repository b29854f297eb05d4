/*
 * Holds the one table that ties a command name to how it runs, which arguments it takes and which
 * function handles it, together with the check of a call's arguments against those rules. The
 * check uses the same Args readers as the handlers, so a handler that dereferences a reader's
 * result without testing it relies on its row naming the same key, kind and optionality. A change
 * to a handler's arguments therefore needs the matching change in its row.
 */
#include "cmds/command_table.hpp"

#include "cmds/app_info_command.hpp"
#include "cmds/auto_update_commands.hpp"
#include "cmds/diagnostics_commands.hpp"
#include "cmds/download_commands.hpp"
#include "cmds/install_commands.hpp"
#include "cmds/self_update_commands.hpp"
#include "cmds/settings_commands.hpp"
#include "cmds/shell_commands.hpp"
#include "cmds/window_commands.hpp"

namespace qn::cmds {
namespace {

// These helpers keep the rows short; the last field says whether the key may be absent or null.
// Counts come only in an optional form.
constexpr ArgRule text(std::string_view key) { return {key, ArgKind::text, false}; }
constexpr ArgRule optional_text(std::string_view key) { return {key, ArgKind::text, true}; }
constexpr ArgRule flag(std::string_view key) { return {key, ArgKind::flag, false}; }
constexpr ArgRule optional_flag(std::string_view key) { return {key, ArgKind::flag, true}; }
constexpr ArgRule optional_small(std::string_view key) { return {key, ArgKind::small_count, true}; }
constexpr ArgRule optional_large(std::string_view key) { return {key, ArgKind::large_count, true}; }

// Names for the table's second column, so that a row does not show a bare true or false.
constexpr bool k_sync = true;
constexpr bool k_async = false;

// Each row gives the name, the sync flag, the argument rules and the handler. The order of the
// rules matters when several arguments are bad, since the first failing one is reported.
std::vector<CommandEntry> build_table() {
  return {
      {"app_info", k_sync, {}, app_info},
      {"exit_app", k_sync, {}, exit_app},
      {"show_window", k_sync, {optional_flag("styled")}, show_window},
      {"set_keep_msix", k_sync, {flag("enabled")}, set_keep_msix},
      {"set_self_update_check", k_sync, {flag("enabled")}, set_self_update_check},
      {"take_resume_action", k_sync, {}, take_resume_action},
      {"clear_local_msix", k_sync, {}, clear_local_msix},
      {"discard_package", k_sync, {optional_text("arch")}, discard_package},
      {"set_language", k_sync, {text("language")}, set_language},
      {"pause_download", k_sync, {}, pause_download},
      {"get_pkg_dir", k_sync, {}, get_pkg_dir},
      {"set_local_msix", k_sync, {text("path")}, set_local_msix},
      {"check_env", k_async, {optional_flag("downloadOnly"), optional_text("arch")}, check_env},
      {"start_download", k_async, {optional_text("mode"), optional_text("arch")}, start_download},
      {"verify_package", k_async, {optional_text("arch"), optional_text("mode")}, verify_package_cmd},
      {"install_package",
       k_async,
       {optional_flag("forceShutdown"), optional_flag("allowRepair"), optional_text("expectedUpdate"),
        optional_flag("firstInstall"), optional_flag("machineConfirmed")},
       install_package_cmd},
      {"restart_elevated_cmd", k_async, {text("action"), optional_text("expectedUpdate"), optional_flag("firstInstall")},
       restart_elevated_cmd},
      {"uninstall_package_cmd", k_async, {flag("removeData")}, uninstall_package_cmd},
      {"launch_app", k_async, {}, launch_app},
      {"get_last_log", k_async, {optional_flag("currentOnly")}, get_last_log},
      {"open_pkg_dir", k_async, {}, open_pkg_dir},
      {"set_pkg_dir", k_async, {text("path")}, set_pkg_dir},
      {"pick_pkg_dir", k_async, {}, pick_pkg_dir},
      {"pick_local_msix", k_async, {}, pick_local_msix},
      {"check_update", k_async, {optional_flag("fresh")}, check_update_cmd},
      {"get_auto_update", k_async, {}, get_auto_update},
      {"set_auto_update", k_async, {text("mode"), optional_small("days")}, set_auto_update},
      {"check_self_update", k_async, {optional_flag("manual")}, check_self_update_cmd},
      {"update_installer", k_async, {text("version")}, update_installer_cmd},
      {"open_repo_url", k_async, {text("target")}, open_repo_url},
      {"tools_action", k_async, {text("action"), optional_text("arch"), optional_large("value")}, nullptr},
  };
}

}  // namespace

const std::vector<CommandEntry>& command_table() {
  // Built on the first call, which the language guards against concurrent callers, and never
  // freed, so references to entries stay valid even while other static objects are destroyed at
  // exit.
  static const auto* table = new std::vector<CommandEntry>(build_table());
  return *table;
}

// Returns the first failure, or nothing when every rule holds. For set_auto_update, {"mode": "x"}
// passes because days may be absent, and {"days": 300} fails on mode, whose rule comes first. Only
// the kind and range are checked, so whether "x" is a usable mode is left to the handler. Keys
// without a rule are not looked at.
std::optional<std::string> check_args(const CommandEntry& entry, const Args& args) {
  for (const ArgRule& arg : entry.args) {
    std::optional<std::string> failure;
    switch (arg.kind) {
      case ArgKind::text:
        if (arg.optional) {
          // The value read is dropped and only the error is kept; that text already names the key
          // and the command, so it is returned as it is.
          if (auto r = args.optional_text(arg.key); !r) failure = r.error();
        } else if (auto r = args.text(arg.key); !r) {
          // The required reader also refuses an absent key and an explicit null, which the
          // optional one accepts.
          failure = r.error();
        }
        break;
      case ArgKind::flag:
        if (arg.optional) {
          if (auto r = args.optional_flag(arg.key); !r) failure = r.error();
        } else if (auto r = args.flag(arg.key); !r) {
          failure = r.error();
        }
        break;
      case ArgKind::small_count:
        // The optional flag is not consulted for counts: an absent key passes, while 256, -1 and
        // 1.5 fail.
        if (auto r = args.optional_small_count(arg.key); !r) failure = r.error();
        break;
      case ArgKind::large_count:
        // Differs from the small count only in its upper limit, so 256 passes here and -1 still
        // fails.
        if (auto r = args.optional_large_count(arg.key); !r) failure = r.error();
        break;
    }
    // Stopping here means that later arguments are not read once one has failed.
    if (failure) return failure;
  }
  return std::nullopt;
}

}  // namespace qn::cmds
