#pragma once
// The stand-in for explorer.exe (%SystemRoot%\explorer.exe on the simulated machine). It knows
// one call: `explorer.exe shell:AppsFolder\<family>!<app>`, which starts a registered app of
// the current user as Windows' Start menu would, as a process of the user's logon session.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winsim::explorer {

// The application user model id of a `shell:AppsFolder\` argument, split into the package
// family name and the app id; nothing when the argument is not of that form.
struct AppsFolderTarget {
  std::string family_name;
  std::string app_id;
};
std::optional<AppsFolderTarget> parse_apps_folder_argument(std::string_view argument);

// Journals the call, then starts the app's process (a record in processes.json, image
// `<install location>\Quillon.exe`) when a package of the family registered for the current
// user holds the app id (ignoring ASCII case; a registration without app ids holds "App").
// Exit code 0 when it started the app. An app id that no registered package holds is refused
// as Windows refuses it: explorer's "Windows cannot find '...'" message, journaled as
// `message_box` and written to standard error, exit code 1, nothing started. What the
// stand-in cannot do exits 1 with "winsim explorer.exe: ..." on standard error.
int run_stand_in(const std::string& program, const std::vector<std::string>& args);

}  // namespace winsim::explorer
