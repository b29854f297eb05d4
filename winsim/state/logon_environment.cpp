#include "state/logon_environment.hpp"

#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/env.hpp"
#include "sim_store.hpp"
#include "state/drives.hpp"
#include "state/machine_fonts.hpp"

namespace winsim {
namespace {

namespace fs = std::filesystem;
namespace sim = qn::platform::sim;

// The desktop a window opens on belongs to the session, not to the asking process: on this
// machine it is named by these variables.
constexpr std::string_view k_session_display[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR"};

std::map<std::string, std::string> profile_variables(const fs::path& machine, std::string_view user) {
  const fs::path profile = machine / "Users" / std::string(user);
  return {
      {"QNSIM_ROOT", machine.string()},
      {"QNSIM_USER", std::string(user)},
      {"SystemRoot", (machine / "Windows").string()},
      {"FONTCONFIG_FILE", fonts_config_path(machine).string()},
      {"SystemDrive", std::string(k_system_drive)},
      {"ProgramData", (machine / "ProgramData").string()},
      {"USERPROFILE", profile.string()},
      {"HOME", profile.string()},
      {"LOCALAPPDATA", (profile / "AppData" / "Local").string()},
      {"APPDATA", (profile / "AppData" / "Roaming").string()},
      {"TEMP", (profile / "AppData" / "Local" / "Temp").string()},
      {"TMP", (profile / "AppData" / "Local" / "Temp").string()},
  };
}

}  // namespace

std::string default_machine_path(const fs::path& machine) {
  const fs::path windows = machine / "Windows";
  return fmt::format("{}:{}:{}:/usr/local/bin:/usr/bin:/bin", (windows / "System32").string(), windows.string(),
                     (windows / "System32" / "WindowsPowerShell" / "v1.0").string());
}

std::expected<std::vector<std::string>, std::string> logon_environment(const fs::path& machine, std::string_view user) {
  auto machine_variables = sim::read_state(machine, "environment.json");
  if (!machine_variables) return std::unexpected(machine_variables.error());
  std::map<std::string, std::string> variables;
  for (const auto& [name, value] : machine_variables->items()) {
    if (!value.is_string()) return std::unexpected(fmt::format("environment.json: {} is not a text", name));
    variables[name] = value.get<std::string>();
  }
  for (const std::string_view name : k_session_display) {
    if (auto value = qn::platform::get_env(name)) variables[std::string(name)] = *value;
  }
  for (auto& [name, value] : profile_variables(machine, user)) variables[name] = std::move(value);
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace winsim
