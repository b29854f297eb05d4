#include "sc/sc_stand_in.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_machine.hpp"

namespace winsim::sc {
namespace {

using qn::test::ProcessResult;

class ScStandIn : public ::testing::Test {
 protected:
  ProcessResult sc(std::vector<std::string> args, bool elevated = true) {
    qn::test::ProcessRecipe recipe;
    recipe.argv = {(m_.root() / "Windows/System32/sc.exe").string()};
    recipe.argv.insert(recipe.argv.end(), args.begin(), args.end());
    recipe.env_set = m_.env();
    if (elevated) recipe.env_set["QNSIM_ELEVATED"] = "1";
    recipe.env_unset = {"QNSIM_ELEVATED"};
    if (elevated) recipe.env_unset.clear();
    return qn::test::run_process(recipe);
  }
  nlohmann::json start_of(const std::string& service) {
    auto registry = nlohmann::json::parse(qn::test::read_file(m_.root() / "registry.json"));
    return registry["HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + service]["Start"];
  }
  std::vector<nlohmann::json> journal() {
    std::vector<nlohmann::json> entries;
    std::istringstream lines(qn::test::read_file(m_.root() / "journal.jsonl"));
    for (std::string line; std::getline(lines, line);) entries.push_back(nlohmann::json::parse(line));
    return entries;
  }
  qn::test::SimMachine m_;
};

TEST_F(ScStandIn, ConfigSetsTheStartTypeInTheServicesKey) {
  m_.winsim({"service-set", "AppXSvc", "disabled"});
  const std::pair<std::string, int> cases[] = {{"demand", 3}, {"auto", 2}, {"disabled", 4}, {"boot", 0}};
  for (const auto& [type, value] : cases) {
    auto result = sc({"config", "AppXSvc", "start=", type});
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "[SC] ChangeServiceConfig SUCCESS\r\n");
    EXPECT_EQ(start_of("AppXSvc"), (nlohmann::json{{"type", "REG_DWORD"}, {"data", value}})) << type;
  }
  auto entries = journal();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0]["program"], "sc.exe");
  EXPECT_EQ(entries[0]["argv"], (nlohmann::json{"config", "AppXSvc", "start=", "demand"}));
  EXPECT_EQ(entries[0]["fault"], false);
}

TEST_F(ScStandIn, FailsAsScDoesWithWindowsCodes) {
  auto missing = sc({"config", "NoSuchSvc", "start=", "demand"});
  EXPECT_EQ(missing.exit_code, 1060 & 0xFF) << "an exit status keeps the low byte of Windows' code";
  EXPECT_EQ(missing.out,
            "[SC] OpenService FAILED 1060:\r\n\r\nThe specified service does not exist as an installed service.\r\n\r\n");

  m_.winsim({"service-set", "ClipSVC", "disabled"});
  auto denied = sc({"config", "ClipSVC", "start=", "demand"}, false);
  EXPECT_EQ(denied.exit_code, 5);
  EXPECT_EQ(denied.out, "[SC] OpenService FAILED 5:\r\n\r\nAccess is denied.\r\n\r\n");
  EXPECT_EQ(start_of("ClipSVC")["data"], 4);
}

TEST_F(ScStandIn, InjectedFailuresComeFirstAndRunOut) {
  m_.winsim({"fail", "sc-config", "2", "", "1053"});
  auto first = sc({"config", "AppXSvc", "start=", "demand"});
  EXPECT_EQ(first.exit_code, 1053 & 0xFF);
  EXPECT_EQ(first.out, "[SC] ChangeServiceConfig FAILED 1053:\r\n\r\nThe specified service has been marked for deletion.\r\n\r\n");
  m_.winsim({"fail", "sc-config", "1", "The service did not respond."});
  auto second = sc({"config", "AppXSvc", "start=", "demand"});
  EXPECT_EQ(second.exit_code, 1072 & 0xFF);
  EXPECT_NE(second.out.find("The service did not respond."), std::string::npos);
  EXPECT_EQ(sc({"config", "AppXSvc", "start=", "demand"}).exit_code, 0);
  EXPECT_EQ(journal()[1]["fault"], true);

  m_.winsim({"fail", "sc-config", "1", "", "1280"});
  EXPECT_EQ(sc({"config", "AppXSvc", "start=", "demand"}).exit_code, 1) << "a code ending in a zero byte still fails";
}

TEST_F(ScStandIn, DeleteRemovesTheServiceForAnAdministratorOnly) {
  m_.winsim({"service-set", "PavikSandboxService.Ostrel.Pavik", "demand", "running"});
  auto denied = sc({"delete", "PavikSandboxService.Ostrel.Pavik"}, false);
  EXPECT_EQ(denied.exit_code, 5);
  EXPECT_EQ(denied.out, "[SC] OpenService FAILED 5:\r\n\r\nAccess is denied.\r\n\r\n");

  m_.winsim({"fail", "sc-delete", "1"});
  auto injected = sc({"delete", "PavikSandboxService.Ostrel.Pavik"});
  EXPECT_EQ(injected.exit_code, 1072 & 0xFF);
  EXPECT_EQ(injected.out,
            "[SC] DeleteService FAILED 1072:\r\n\r\nThe specified service has been marked for deletion.\r\n\r\n");

  auto deleted = sc({"delete", "PavikSandboxService.Ostrel.Pavik"});
  EXPECT_EQ(deleted.exit_code, 0);
  EXPECT_EQ(deleted.out, "[SC] DeleteService SUCCESS\r\n");
  EXPECT_EQ(start_of("PavikSandboxService.Ostrel.Pavik"), nullptr);

  auto missing = sc({"delete", "PavikSandboxService.Ostrel.Pavik"});
  EXPECT_EQ(missing.exit_code, 1060 & 0xFF);
  EXPECT_EQ(journal().back()["argv"], (nlohmann::json{"delete", "PavikSandboxService.Ostrel.Pavik"}));
}

TEST_F(ScStandIn, DeleteFindsTheServiceIgnoringCaseAndRemovesItsWholeKey) {
  const auto registry = [&] { return nlohmann::json::parse(qn::test::read_file(m_.root() / "registry.json")); };
  const auto services = [&] { return nlohmann::json::parse(qn::test::read_file(m_.root() / "services.json")); };
  m_.winsim({"service-set", "PavikSandboxService.Ostrel.Pavik", "demand", "running"});
  m_.winsim({"reg-set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\PavikSandboxService.Ostrel.Pavik\\Parameters", "P",
             "REG_SZ", "x"});
  m_.winsim({"reg-set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\PavikSandboxService.Ostrel.PavikX", "Start",
             "REG_DWORD", "3"});

  auto deleted = sc({"delete", "pAVIKsANDBOXsERVICE.oSTREL.pAVIK"});
  EXPECT_EQ(deleted.exit_code, 0);
  EXPECT_EQ(deleted.out, "[SC] DeleteService SUCCESS\r\n");
  const nlohmann::json after = registry();
  for (const auto& [key, values] : after.items()) {
    EXPECT_FALSE(key.starts_with("HKLM\\SYSTEM\\CurrentControlSet\\Services\\PavikSandboxService.Ostrel.Pavik\\") ||
                 key == "HKLM\\SYSTEM\\CurrentControlSet\\Services\\PavikSandboxService.Ostrel.Pavik")
        << key << " stayed";
  }
  EXPECT_TRUE(registry().contains("HKLM\\SYSTEM\\CurrentControlSet\\Services\\PavikSandboxService.Ostrel.PavikX"))
      << "a service whose name only begins alike stays";
  EXPECT_FALSE(services().contains("PavikSandboxService.Ostrel.Pavik")) << "and its run state goes";
  EXPECT_TRUE(services().contains("AppXSvc"));

  for (const std::string name : {"PavikSandboxService.Ostrel.Pavik", "NoSuchSvc"}) {
    auto missing = sc({"delete", name});
    EXPECT_EQ(missing.exit_code, 1060 & 0xFF) << name;
    EXPECT_EQ(missing.out,
              "[SC] OpenService FAILED 1060:\r\n\r\nThe specified service does not exist as an installed service.\r\n\r\n")
        << name;
  }
}

TEST_F(ScStandIn, AnUnknownCallFailsLoudly) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"query", "AppXSvc"}, {"config", "AppXSvc", "start=demand"}, {"config", "AppXSvc", "start=", "sometimes"},
           {"delete"}, {"delete", "A", "B"}}) {
    auto result = sc(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("winsim sc.exe: knows only"), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace winsim::sc
