#include "state/faults.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_machine.hpp"

namespace winsim {
namespace {

const std::string k_count =
    "@(Get-Process -ErrorAction SilentlyContinue | Where-Object { $_.Path -like '*\\WindowsApps\\Ostrel.Pavik_*' }).Count";

qn::test::ProcessResult powershell(const qn::test::SimMachine& m, const std::string& script) {
  qn::test::ProcessRecipe recipe;
  recipe.argv = {(m.root() / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe").string(), "-NoProfile",
               "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", script};
  recipe.env_set = m.env();
  return qn::test::run_process(recipe);
}

TEST(Faults, TakenOneAtATimeUntilNoneIsLeft) {
  qn::test::SimMachine m;
  ASSERT_TRUE(set_fault(m.root(), "query-registration", 2, "text", "0x80073CF9"));
  auto first = take_fault(m.root(), "query-registration");
  ASSERT_TRUE(first);
  ASSERT_TRUE(*first);
  EXPECT_EQ((*first)->text, "text");
  EXPECT_EQ((*first)->hresult, "0x80073CF9");
  EXPECT_TRUE(take_fault(m.root(), "query-registration").value());
  EXPECT_FALSE(take_fault(m.root(), "query-registration").value());
  EXPECT_FALSE(take_fault(m.root(), "other").value());
  EXPECT_EQ(nlohmann::json::parse(qn::test::read_file(m.root() / "faults.json")), nlohmann::json::object());

  ASSERT_TRUE(set_fault(m.root(), "x", 3, "", ""));
  ASSERT_TRUE(set_fault(m.root(), "x", 0, "", ""));
  EXPECT_FALSE(take_fault(m.root(), "x").value()) << "a count of 0 disarms";
}

TEST(Faults, ThePowerShellStandInFailsTheNamedScriptAsACmdletWould) {
  qn::test::SimMachine m;
  m.winsim({"fail", "count-app-processes", "2", "Get-Process : boom"});
  auto first = powershell(m, k_count);
  EXPECT_EQ(first.exit_code, 1);
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.err, "Get-Process : boom\r\n");

  m.winsim({"fail", "count-app-processes", "1", "Installation of this package is not allowed.", "0x80073CFF"});
  EXPECT_EQ(powershell(m, k_count).err,
            "Deployment failed with HRESULT: 0x80073CFF, Installation of this package is not allowed.\r\n");
  m.winsim({"fail", "count-app-processes", "1"});
  EXPECT_EQ(powershell(m, k_count).err, "winsim: injected failure of count-app-processes\r\n");

  auto healed = powershell(m, k_count);
  EXPECT_EQ(healed.exit_code, 0);
  EXPECT_EQ(healed.out, "0\r\n");

  std::istringstream lines(qn::test::read_file(m.root() / "journal.jsonl"));
  std::vector<bool> faults;
  for (std::string line; std::getline(lines, line);) faults.push_back(nlohmann::json::parse(line)["fault"].get<bool>());
  EXPECT_EQ(faults, (std::vector<bool>{true, true, true, false}));
}

}  // namespace
}  // namespace winsim
