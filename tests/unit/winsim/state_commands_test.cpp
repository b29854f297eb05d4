#include "state_commands.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_machine.hpp"

namespace winsim {
namespace {

using nlohmann::json;

json state(const qn::test::SimMachine& m, const std::string& file) {
  return json::parse(qn::test::read_file(m.root() / file));
}

// The app model repository in a user's own hive.
std::string repository_of(const std::string& user) {
  return "HKU\\" + user +
         "\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository\\Packages";
}
const std::string k_repository = repository_of("user");

TEST(WinsimInit, LaysOutServicesProcessesPackagesAndNoFaults) {
  qn::test::SimMachine m;
  const json registry = state(m, "registry.json");
  EXPECT_EQ(registry["HKLM\\SYSTEM\\CurrentControlSet\\Services\\AppXSvc"]["Start"], (json{{"type", "REG_DWORD"}, {"data", 3}}));
  EXPECT_EQ(registry["HKLM\\SYSTEM\\CurrentControlSet\\Services\\ClipSVC"]["Start"], (json{{"type", "REG_DWORD"}, {"data", 3}}));
  EXPECT_FALSE(registry.contains("HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Appx")) << "no policy forbids sideloading";
  EXPECT_TRUE(registry.contains(k_repository + "\\Microsoft.WindowsStore_22312.1401.3.0_x64__8wekyb3d8bbwe"));
  EXPECT_EQ(state(m, "services.json"), (json{{"AppXSvc", {{"state", "running"}}}, {"ClipSVC", {{"state", "running"}}}}));
  EXPECT_EQ(state(m, "faults.json"), json::object());
  EXPECT_EQ(state(m, "packages.json")["users"]["user"].size(), 2u);
  EXPECT_EQ(state(m, "packages.json")["provisioned"], json::array());
  EXPECT_EQ(state(m, "processes.json")["processes"].size(), 2u);
  EXPECT_EQ(state(m, "machine.json")["session"], 1);
}

TEST(WinsimCommands, AppxRegisterKeepsThePackageAndTheRepositoryInStep) {
  qn::test::SimMachine m;
  m.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  m.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});  // the same again replaces it
  m.winsim({"appx-register", "Ostrel.Pavik_2.0.0.0_x64__7h3mwtk5r9fe1", "guest"});
  const json packages = state(m, "packages.json");
  ASSERT_EQ(packages["users"]["user"].size(), 3u);
  EXPECT_EQ(packages["users"]["user"][2],
            (json{{"name", "Ostrel.Pavik"}, {"version", "1.2.3.4"}, {"architecture", "x64"}, {"resource_id", ""},
                  {"publisher_id", "7h3mwtk5r9fe1"}, {"full_name", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"},
                  {"family_name", "Ostrel.Pavik_7h3mwtk5r9fe1"},
                  {"install_location", "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"}}));
  EXPECT_EQ(packages["users"]["guest"].size(), 1u);
  const json registry = state(m, "registry.json");
  EXPECT_TRUE(registry.contains(k_repository + "\\Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"));
  EXPECT_FALSE(registry.contains(k_repository + "\\Ostrel.Pavik_2.0.0.0_x64__7h3mwtk5r9fe1"))
      << "the guest's registration is not in the machine user's hive";
  EXPECT_TRUE(registry.contains(repository_of("guest") + "\\Ostrel.Pavik_2.0.0.0_x64__7h3mwtk5r9fe1"))
      << "but in the guest's own";
}

TEST(WinsimCommands, AppxProvisionKeepsOneRecordPerFullName) {
  qn::test::SimMachine m;
  m.winsim({"appx-provision", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  m.winsim({"appx-provision", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  m.winsim({"appx-provision", "Ostrel.Pavik_1.2.3.5_arm64__7h3mwtk5r9fe1"});
  const json provisioned = state(m, "packages.json")["provisioned"];
  ASSERT_EQ(provisioned.size(), 2u);
  EXPECT_EQ(provisioned[0]["full_name"], "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1");
  EXPECT_EQ(provisioned[1]["architecture"], "arm64");
  EXPECT_EQ(state(m, "packages.json")["users"]["user"].size(), 2u) << "provisioning registers for nobody";
}

TEST(WinsimCommands, ServiceAndProcessCommandsWriteTheirFiles) {
  qn::test::SimMachine m;
  m.winsim({"service-set", "TestSvc", "auto", "stopped"});
  EXPECT_EQ(state(m, "registry.json")["HKLM\\SYSTEM\\CurrentControlSet\\Services\\TestSvc"]["Start"]["data"], 2);
  EXPECT_EQ(state(m, "services.json")["TestSvc"], (json{{"state", "stopped"}}));
  m.winsim({"service-delete", "TestSvc"});
  EXPECT_FALSE(state(m, "registry.json").contains("HKLM\\SYSTEM\\CurrentControlSet\\Services\\TestSvc"));
  EXPECT_FALSE(state(m, "services.json").contains("TestSvc"));

  m.winsim({"process-add", "77", "C:\\a.exe", "2"});
  m.winsim({"process-add", "77", "C:\\b.exe"});
  EXPECT_EQ(state(m, "processes.json")["processes"][2], (json{{"pid", 77}, {"image", "C:\\b.exe"}, {"session", 1}}));
}

TEST(WinsimCommands, SettingTheBuildFactSetsTheRegistrysBuild) {
  qn::test::SimMachine m;
  m.set_fact("build", "19040");
  EXPECT_EQ(state(m, "registry.json")["HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"]["CurrentBuildNumber"],
            (json{{"type", "REG_SZ"}, {"data", "19040"}}));
  EXPECT_EQ(state(m, "machine.json")["build"], 19040);
}

TEST(WinsimCommands, BadArgumentsAreRefusedWithoutChanges) {
  qn::test::SimMachine m;
  const std::vector<std::vector<std::string>> calls = {
      {"fail", "x", "many"},
      {"appx-register", "not-a-full-name"},
      {"appx-provision", "not-a-full-name"},
      {"process-add", "pid", "C:\\a.exe"},
      {"service-set", "S", "sometimes"},
      {"service-set", "S", "auto", "paused"},
      {"put", "../machine.json", "/x", "1"},
      {"put", "processes.json", "/x", "not json"},
  };
  for (const auto& args : calls) {
    auto outcome = run_state_command(m.root(), args);
    ASSERT_TRUE(outcome) << args[0];
    EXPECT_FALSE(*outcome) << args[0] << " " << args[1];
  }
  EXPECT_FALSE(run_state_command(m.root(), {"unknown"}));
}

}  // namespace
}  // namespace winsim
