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
// `<install location>\Quillon.exe`) when the family is registered for the current user. Exit
// code 0 when it started the app; 1 otherwise, with the reason on standard error, as a
// stand-in that refuses does.
int run_stand_in(const std::string& program, const std::vector<std::string>& args);

}  // namespace winsim::explorer
