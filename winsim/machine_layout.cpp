#include "machine_layout.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim_store.hpp"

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
  };
}

nlohmann::json default_registry() {
  return {
      {"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
       {{"PROCESSOR_ARCHITECTURE", {{"type", "REG_SZ"}, {"data", "AMD64"}}}}},
      {"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
       {{"CurrentBuildNumber", {{"type", "REG_SZ"}, {"data", "22631"}}},
        {"DisplayVersion", {{"type", "REG_SZ"}, {"data", "23H2"}}}}},
  };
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
  for (const char* dir : {"AppData/Local", "AppData/Roaming", "Downloads"}) {
    fs::create_directories(profile / dir, error);
    if (error) return std::unexpected(fmt::format("cannot create {}: {}", (profile / dir).string(), error.message()));
  }
  for (std::string_view stand_in : k_stand_ins) {
    fs::copy_file(self_exe, root / stand_in, fs::copy_options::overwrite_existing, error);
    if (error) return std::unexpected(fmt::format("cannot copy the stand-in {}: {}", stand_in, error.message()));
  }
  if (auto done = write_fresh(root, "machine.json", default_facts()); !done) return done;
  if (auto done = write_fresh(root, "registry.json", default_registry()); !done) return done;
  return {};
}

std::expected<void, std::string> set_fact(const fs::path& root, std::string_view key, std::string_view value) {
  auto parsed = nlohmann::json::parse(value, nullptr, false);
  const nlohmann::json fact = parsed.is_discarded() ? nlohmann::json(std::string(value)) : parsed;
  return sim::update_state(root, "machine.json", [&](nlohmann::json& state) { state[std::string(key)] = fact; });
}

std::string environment_lines(const fs::path& root) {
  const fs::path profile = root / "Users" / std::string(k_default_user);
  return fmt::format(
      "export QNSIM_ROOT='{0}'\nexport SystemRoot='{0}/Windows'\nexport ProgramData='{0}/ProgramData'\n"
      "export USERPROFILE='{1}'\nexport LOCALAPPDATA='{1}/AppData/Local'\nexport APPDATA='{1}/AppData/Roaming'\n",
      root.string(), profile.string());
}

}  // namespace winsim
