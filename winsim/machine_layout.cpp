#include "machine_layout.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim_store.hpp"
#include "state/appx_packages.hpp"
#include "state/drives.hpp"
#include "state/logon_environment.hpp"
#include "state/machine_fonts.hpp"

namespace winsim {
namespace fs = std::filesystem;
namespace sim = qn::platform::sim;

namespace {

// The stand-ins live where Windows keeps the real programs; each is a copy of this program
// (the product refuses a link where it expects powershell.exe).
constexpr std::string_view k_stand_ins[] = {
    "Windows/System32/WindowsPowerShell/v1.0/powershell.exe",
    "Windows/System32/schtasks.exe",
    "Windows/System32/sc.exe",
    "Windows/explorer.exe",
};

nlohmann::json default_facts() {
  return {
      {"admin", false},
      {"cpu", "x64"},
      {"build", 22631},
      {"display_version", "23H2"},
      {"user", std::string(k_default_user)},
      {"uac_consent", "accept"},
      {"session", 1},
  };
}

// Packages every Windows user has, so that the app model repository is never empty.
constexpr std::string_view k_system_packages[] = {
    "Microsoft.WindowsStore_22312.1401.3.0_x64__8wekyb3d8bbwe",
    "Microsoft.DesktopAppInstaller_1.21.3482.0_x64__8wekyb3d8bbwe",
};

nlohmann::json default_registry() {
  return {
      {"HKLM\\SYSTEM\\CurrentControlSet\\Services\\AppXSvc", {{"Start", {{"type", "REG_DWORD"}, {"data", 3}}}}},
      {"HKLM\\SYSTEM\\CurrentControlSet\\Services\\ClipSVC", {{"Start", {{"type", "REG_DWORD"}, {"data", 3}}}}},
      {"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\AppModelUnlock",
       {{"AllowAllTrustedApps", {{"type", "REG_DWORD"}, {"data", 1}}},
        {"AllowDevelopmentWithoutDevLicense", {{"type", "REG_DWORD"}, {"data", 0}}}}},
      {"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
       {{"PROCESSOR_ARCHITECTURE", {{"type", "REG_SZ"}, {"data", "AMD64"}}}}},
      {"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
       {{"CurrentBuildNumber", {{"type", "REG_SZ"}, {"data", "22631"}}},
        {"DisplayVersion", {{"type", "REG_SZ"}, {"data", "23H2"}}}}},
  };
}

nlohmann::json default_services() {
  return {{"AppXSvc", {{"state", "running"}}}, {"ClipSVC", {{"state", "running"}}}};
}

// System and the user's shell; pids 0 to 4 belong to the kernel.
nlohmann::json default_processes() {
  nlohmann::json processes = nlohmann::json::array();
  processes.push_back({{"pid", 4}, {"image", ""}, {"session", 0}});
  processes.push_back({{"pid", 3100}, {"image", "C:\\Windows\\explorer.exe"}, {"session", 1}});
  return {{"processes", processes}};
}

std::expected<void, std::string> write_fresh(const fs::path& root, std::string_view file, const nlohmann::json& value) {
  return sim::update_state(root, file, [&](nlohmann::json& state) { state = value; });
}

}  // namespace

std::expected<void, std::string> init_machine(const fs::path& root, const fs::path& self_exe) {
  std::error_code error;
  for (const char* dir : {"Windows/System32/WindowsPowerShell/v1.0", "ProgramData", "Program Files/WindowsApps"}) {
    fs::create_directories(root / dir, error);
    if (error) return std::unexpected(fmt::format("cannot create {}: {}", (root / dir).string(), error.message()));
  }
  const fs::path profile = root / "Users" / std::string(k_default_user);
  for (const char* dir : {"AppData/Local/Temp", "AppData/Roaming", "Downloads"}) {
    fs::create_directories(profile / dir, error);
    if (error) return std::unexpected(fmt::format("cannot create {}: {}", (profile / dir).string(), error.message()));
  }
  for (std::string_view stand_in : k_stand_ins) {
    fs::copy_file(self_exe, root / stand_in, fs::copy_options::overwrite_existing, error);
    if (error) return std::unexpected(fmt::format("cannot copy the stand-in {}: {}", stand_in, error.message()));
  }
  if (auto done = write_fresh(root, "machine.json", default_facts()); !done) return done;
  if (auto done = write_fresh(root, "registry.json", default_registry()); !done) return done;
  if (auto done = write_fresh(root, "services.json", default_services()); !done) return done;
  if (auto done = write_fresh(root, "processes.json", default_processes()); !done) return done;
  if (auto done = write_fresh(root, "faults.json", nlohmann::json::object()); !done) return done;
  if (auto done = write_fresh(root, "environment.json", {{"PATH", default_machine_path(root)}}); !done) return done;
  if (auto done = init_drives(root); !done) return done;
  if (auto done = write_machine_fonts(root); !done) return done;
  if (auto done = write_fresh(root, "packages.json", {{"users", nlohmann::json::object()}, {"provisioned", nlohmann::json::array()}});
      !done) {
    return done;
  }
  for (std::string_view full_name : k_system_packages) {
    if (auto done = register_package(root, k_default_user, *package_from_full_name(full_name)); !done) return done;
  }
  return {};
}

std::expected<void, std::string> set_fact(const fs::path& root, std::string_view key, std::string_view value) {
  auto parsed = nlohmann::json::parse(value, nullptr, false);
  const nlohmann::json fact = parsed.is_discarded() ? nlohmann::json(std::string(value)) : parsed;
  auto done = sim::update_state(root, "machine.json", [&](nlohmann::json& state) { state[std::string(key)] = fact; });
  // Windows reports its build in the registry; the fact and the value must tell one story.
  if (!done || key != "build") return done;
  const std::string build = fact.is_string() ? fact.get<std::string>() : fact.dump();
  return sim::update_state(root, "registry.json", [&](nlohmann::json& registry) {
    registry["HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"]["CurrentBuildNumber"] = {{"type", "REG_SZ"},
                                                                                                  {"data", build}};
  });
}

std::string environment_lines(const fs::path& root) {
  const fs::path profile = root / "Users" / std::string(k_default_user);
  return fmt::format(
      "export QNSIM_ROOT='{0}'\nexport SystemRoot='{0}/Windows'\nexport ProgramData='{0}/ProgramData'\n"
      "export USERPROFILE='{1}'\nexport LOCALAPPDATA='{1}/AppData/Local'\nexport APPDATA='{1}/AppData/Roaming'\n"
      "export SystemDrive='{2}'\nexport FONTCONFIG_FILE='{3}'\n",
      root.string(), profile.string(), k_system_drive, fonts_config_path(root).string());
}

}  // namespace winsim
