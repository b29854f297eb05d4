#include "powershell/ps_stand_in.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_machine.hpp"
#include "upkeep/handover_script.hpp"

namespace winsim::powershell {
namespace {

namespace fs = std::filesystem;
using qn::test::ProcessResult;
using qn::test::ProcessRecipe;

std::vector<nlohmann::json> journal(const fs::path& machine) {
  std::vector<nlohmann::json> entries;
  std::istringstream lines(qn::test::read_file(machine / "journal.jsonl"));
  for (std::string line; std::getline(lines, line);) entries.push_back(nlohmann::json::parse(line));
  return entries;
}

class PowerShellStandIn : public ::testing::Test {
 protected:
  ProcessResult call(std::vector<std::string> args, std::map<std::string, std::string> extra_env = {},
                     std::vector<std::string> unset = {}) {
    ProcessRecipe recipe;
    recipe.argv = {(m_.root() / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe").string()};
    recipe.argv.insert(recipe.argv.end(), args.begin(), args.end());
    recipe.env_set = m_.env();
    for (auto& [name, value] : extra_env) recipe.env_set[name] = value;
    for (auto& name : unset) recipe.env_set.erase(name);
    recipe.env_unset = std::move(unset);
    recipe.env_unset.push_back("PSModulePath");
    return qn::test::run_process(recipe);
  }
  std::vector<std::string> fixed(std::string script) {
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", std::move(script)};
  }
  std::string known_script() { return "Write-Output (Resolve-Path -LiteralPath '" + m_.root().string() + "').Path"; }

  qn::test::SimMachine m_;
};

TEST_F(PowerShellStandIn, JournalsWhetherAModulePathCameThrough) {
  ASSERT_EQ(call(fixed(known_script()), {{"PSModulePath", "/modules"}}).exit_code, 0);
  ASSERT_EQ(call(fixed(known_script()), {{"psmodulepath", "/modules"}}).exit_code, 0);
  ASSERT_EQ(call(fixed(known_script())).exit_code, 0);
  auto entries = journal(m_.root());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]["ps_module_path_inherited"], true);
  EXPECT_EQ(entries[1]["ps_module_path_inherited"], true);
  EXPECT_EQ(entries[2]["ps_module_path_inherited"], false);
}

TEST_F(PowerShellStandIn, RefusesACallWithoutTheFixedArgumentsButJournalsIt) {
  const std::vector<std::vector<std::string>> calls = {
      {},
      {"-Command", known_script()},
      {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command"},
      {"-NonInteractive", "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", known_script()},
      {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Unrestricted", "-Command", known_script()},
      {"-noprofile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", known_script()},
      {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", known_script(), "extra"},
      // Only the self-update's hand-over script runs without the execution-policy argument,
      // and it only so.
      {"-NoProfile", "-NonInteractive", "-Command", known_script()},
      {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
       std::string(qn::upkeep::handover_script())},
  };
  for (const auto& args : calls) {
    auto result = call(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("winsim powershell.exe: the call does not have the arguments"), std::string::npos)
        << result.err;
  }
  auto entries = journal(m_.root());
  ASSERT_EQ(entries.size(), calls.size());
  EXPECT_EQ(entries[1]["argv"], nlohmann::json(calls[1]));
  EXPECT_TRUE(entries[1]["script"].is_null());
}

TEST_F(PowerShellStandIn, AnUnknownScriptFailsLoudly) {
  auto result = call(fixed("Get-AppxPackage -Name Something"));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("winsim powershell.exe: does not know this script"), std::string::npos) << result.err;
  auto entries = journal(m_.root());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["script"], "Get-AppxPackage -Name Something");
  EXPECT_TRUE(entries[0]["script_kind"].is_null());
}

TEST_F(PowerShellStandIn, WithoutASimulatedMachineItFailsLoudly) {
  auto result = call(fixed(known_script()), {}, {"QNSIM_ROOT"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("winsim powershell.exe: no simulated machine"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace winsim::powershell
