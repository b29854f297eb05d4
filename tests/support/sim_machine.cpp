#include "support/sim_machine.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

namespace qn::test {

SimMachine::SimMachine() : root_(dir_.path() / "machine") {
  ProcessRecipe recipe;
  recipe.argv = {QN_WINSIM_EXE, "init", root_.string()};
  auto result = run_process(recipe);
  if (result.exit_code != 0) ADD_FAILURE() << "winsim init failed: " << result.err;
}

std::filesystem::path SimMachine::local_app_data() const { return root_ / "Users" / "user" / "AppData" / "Local"; }

void SimMachine::winsim(const std::vector<std::string>& args) const {
  ProcessRecipe recipe;
  recipe.argv = {QN_WINSIM_EXE, "--root", root_.string()};
  recipe.argv.insert(recipe.argv.end(), args.begin(), args.end());
  auto result = run_process(recipe);
  ASSERT_EQ(result.exit_code, 0) << "winsim failed: " << result.err;
}

std::map<std::string, std::string> SimMachine::env() const {
  const auto profile = root_ / "Users" / "user";
  return {
      {"QNSIM_ROOT", root_.string()},
      {"SystemRoot", (root_ / "Windows").string()},
      {"FONTCONFIG_FILE", (root_ / "Windows" / "Fonts" / "fonts.conf").string()},
      {"ProgramData", (root_ / "ProgramData").string()},
      {"USERPROFILE", profile.string()},
      {"LOCALAPPDATA", (profile / "AppData" / "Local").string()},
      {"APPDATA", (profile / "AppData" / "Roaming").string()},
      {"SystemDrive", "C:"},
  };
}

void SimMachine::enter() const {
  for (const auto& [name, value] : env()) ::setenv(name.c_str(), value.c_str(), 1);
  ::unsetenv("QNSIM_ELEVATED");
  ::unsetenv("QNSIM_USER");
}

}  // namespace qn::test
