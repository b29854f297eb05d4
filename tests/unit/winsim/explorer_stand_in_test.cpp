#include "explorer/explorer_stand_in.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/process.hpp"
#include "support/sim_machine.hpp"

namespace winsim::explorer {
namespace {

TEST(ExplorerStandIn, ReadsOnlyAppsFolderTargets) {
  const auto target = parse_apps_folder_argument("shell:AppsFolder\\Ostrel.Pavik_7h3mwtk5r9fe1!App");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->family_name, "Ostrel.Pavik_7h3mwtk5r9fe1");
  EXPECT_EQ(target->app_id, "App");
  for (const char* bad : {"", "C:\\Users", "shell:AppsFolder\\", "shell:AppsFolder\\Family", "shell:AppsFolder\\!App",
                          "shell:AppsFolder\\Family!", "shell:AppsFolder\\Family!App!More", "shell:appsfolder\\F!A"}) {
    EXPECT_FALSE(parse_apps_folder_argument(bad)) << bad;
  }
}

class ExplorerProcessTest : public ::testing::Test {
 protected:
  qn::test::ProcessResult explorer(std::vector<std::string> args) const {
    qn::test::ProcessRecipe recipe;
    recipe.argv = {(machine_.root() / "Windows" / "explorer.exe").string()};
    recipe.argv.insert(recipe.argv.end(), args.begin(), args.end());
    recipe.env_set = machine_.env();
    return qn::test::run_process(recipe);
  }
  nlohmann::json last_journal_entry() const {
    const std::string journal = qn::test::read_file(machine_.root() / "journal.jsonl");
    const auto start = journal.rfind('\n', journal.size() - 2);
    return nlohmann::json::parse(journal.substr(start == std::string::npos ? 0 : start + 1));
  }
  nlohmann::json processes() const {
    return nlohmann::json::parse(qn::test::read_file(machine_.root() / "processes.json"))["processes"];
  }
  qn::test::SimMachine machine_;
};

TEST_F(ExplorerProcessTest, StartsARegisteredAppInTheUsersSession) {
  machine_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.0_x64__7h3mwtk5r9fe1"});
  auto result = explorer({"shell:AppsFolder\\Ostrel.Pavik_7h3mwtk5r9fe1!App"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto list = processes();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2]["image"],
            "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.2.3.0_x64__7h3mwtk5r9fe1\\Quillon.exe");
  EXPECT_EQ(list[2]["session"], 1);
  EXPECT_GE(list[2]["pid"].get<int>(), 5000);
}

TEST_F(ExplorerProcessTest, AnAppNoRegisteredPackageHoldsIsNotFoundAndNothingStarts) {
  const std::string k_served = "shell:AppsFolder\\Ostrel.Pavik_7h3mwtk5r9fe1!App";
  const std::string k_main = "shell:AppsFolder\\Ostrel.Pavik_7h3mwtk5r9fe1!Main";
  const auto not_found = [](const std::string& argument) {
    return "Windows cannot find '" + argument + "'. Make sure you typed the name correctly, and then try again.";
  };
  const auto expect_not_found = [&](const std::string& argument, const std::string& why) {
    auto result = explorer({argument});
    EXPECT_EQ(result.exit_code, 1) << why;
    EXPECT_EQ(result.err, not_found(argument) + "\n") << why;
    EXPECT_EQ(last_journal_entry()["message_box"], not_found(argument)) << why;
  };
  expect_not_found(k_served, "nothing registered");
  machine_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.0_x64__7h3mwtk5r9fe1", "guest"});
  expect_not_found(k_served, "registered for another user");
  machine_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.0_x64__7h3mwtk5r9fe1"});
  expect_not_found("shell:AppsFolder\\Ostrel.Pavik_8k4nxul6s0gf2!App", "another family");
  expect_not_found(k_main, "another app of the family");
  EXPECT_EQ(processes().size(), 2u);

  // A registration names the apps of its manifest; a record without them holds the served app's.
  auto started = explorer({"shell:AppsFolder\\ostrel.pavik_7h3mwtk5r9fe1!app"});
  EXPECT_EQ(started.exit_code, 0) << started.err;
  EXPECT_FALSE(last_journal_entry().contains("message_box"));
  // The user's third package, after the machine's own two.
  machine_.winsim({"put", "packages.json", "/users/user/2/applications", R"(["Main"])"});
  expect_not_found(k_served, "the package holds only Main");
  EXPECT_EQ(explorer({k_main}).exit_code, 0);
  EXPECT_EQ(processes().size(), 4u);
}

TEST_F(ExplorerProcessTest, RefusesLoudlyWhatItCannotDo) {
  const std::vector<std::vector<std::string>> calls = {
      {"C:\\Users"},
      {},
  };
  for (const auto& args : calls) {
    auto result = explorer(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("winsim explorer.exe: ")) << result.err;
  }
  EXPECT_EQ(processes().size(), 2u);
  machine_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.0_x64__7h3mwtk5r9fe1"});
  machine_.winsim({"fail", "explorer-launch", "1"});
  EXPECT_EQ(explorer({"shell:AppsFolder\\Ostrel.Pavik_7h3mwtk5r9fe1!App"}).exit_code, 1);
  EXPECT_EQ(processes().size(), 2u);
}

}  // namespace
}  // namespace winsim::explorer
