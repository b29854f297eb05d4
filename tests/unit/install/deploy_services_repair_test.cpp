#include "install/deploy_services_repair.hpp"

#include <stdlib.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "install/service_state.hpp"
#include "install_fixture.hpp"

namespace qn {
namespace {

using Kind = install::ServiceState::Kind;

const CmdError k_repair_required{
    "REPAIR_REQUIRED", "System changes require confirmation",
    "Allow restoring AppXSvc and ClipSVC or enabling local sideloading of trusted apps as needed? Group Policy will "
    "not be changed."};
const CmdError k_still_disabled{"SERVICE_DISABLED", "Deployment service is still disabled", "AppXSvc / ClipSVC"};

class DeployServicesRepair : public test::InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    app_.manage(std::make_shared<LogState>());
    app_.manage(std::make_shared<AppCtx>());
  }
  void elevate() { ::setenv("QNSIM_ELEVATED", "1", 1); }
  void disable(const std::string& service) { m_.winsim({"service-set", service, "disabled"}); }
  std::string log() { return app_.state<LogState>()->snapshot(); }
  std::vector<nlohmann::json> sc_calls() const {
    std::vector<nlohmann::json> argvs;
    for (const auto& entry : journal()) {
      if (entry["program"] == "sc.exe") argvs.push_back(entry["argv"]);
    }
    return argvs;
  }
  void remove_sc() {
    std::filesystem::remove(m_.root() / "Windows/System32/sc.exe");
    ::setenv("PATH", "/usr/bin:/bin", 1);
  }

  App app_;
};

TEST_F(DeployServicesRepair, ServicesThatAreNotDisabledNeedNothing) {
  m_.winsim({"service-set", "AppXSvc", "auto"});
  m_.winsim({"service-delete", "ClipSVC"});
  EXPECT_TRUE(install::repair_deploy_services(app_, false));
  EXPECT_TRUE(install::repair_deploy_services(app_, true));
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(log(), "");
}

TEST_F(DeployServicesRepair, AGroupPolicyBanComesFirstEvenWithFineServices) {
  elevate();
  m_.winsim({"reg-set", "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Appx", "AllowAllTrustedApps", "REG_DWORD", "0"});
  EXPECT_EQ(install::repair_deploy_services(app_, true).error().code, "POLICY_BLOCKED");
  disable("AppXSvc");
  EXPECT_EQ(install::repair_deploy_services(app_, true).error().code, "POLICY_BLOCKED");
  EXPECT_TRUE(sc_calls().empty());
}

TEST_F(DeployServicesRepair, WithoutPermissionNothingChanges) {
  elevate();
  disable("ClipSVC");
  const auto before = state("registry.json");
  EXPECT_EQ(install::repair_deploy_services(app_, false), std::unexpected(k_repair_required));
  EXPECT_EQ(state("registry.json"), before);
  EXPECT_TRUE(journal().empty());

  store_ui_language(false);
  EXPECT_EQ(install::repair_deploy_services(app_, false).error(),
            (CmdError{"REPAIR_REQUIRED", "需要确认系统更改",
                      "允许按需恢复 AppXSvc 和 ClipSVC 服务，或开启本机受信任应用旁加载？不会更改组策略。"}));
}

TEST_F(DeployServicesRepair, OnlyTheDisabledServiceIsRestoredThroughSc) {
  elevate();
  m_.winsim({"service-set", "AppXSvc", "auto"});
  disable("ClipSVC");
  ASSERT_TRUE(install::repair_deploy_services(app_, true));
  EXPECT_EQ(sc_calls(), (std::vector<nlohmann::json>{{"config", "ClipSVC", "start=", "demand"}}));
  EXPECT_EQ(journal()[0]["path"], (m_.root() / "Windows/System32/sc.exe").string()) << "started by its full path";
  EXPECT_EQ(install::read_service_start("ClipSVC"), (install::ServiceState{Kind::Enabled, 3}));
  EXPECT_EQ(install::read_service_start("AppXSvc"), (install::ServiceState{Kind::Enabled, 2})) << "left untouched";
  EXPECT_NE(log().find("[install] restored services: [\"ClipSVC\"]\n"), std::string::npos) << log();
}

TEST_F(DeployServicesRepair, BothServicesAreRestoredInOrder) {
  elevate();
  disable("ClipSVC");
  m_.winsim({"reg-set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\AppXSvc", "Start", "REG_DWORD_BIG_ENDIAN", "4"});
  ASSERT_TRUE(install::repair_deploy_services(app_, true));
  EXPECT_EQ(sc_calls(), (std::vector<nlohmann::json>{{"config", "AppXSvc", "start=", "demand"},
                                                      {"config", "ClipSVC", "start=", "demand"}}));
  EXPECT_NE(log().find("[install] restored services: [\"AppXSvc\", \"ClipSVC\"]\n"), std::string::npos) << log();
  EXPECT_EQ(install::read_service_start("AppXSvc"), (install::ServiceState{Kind::Enabled, 3}));
}

TEST_F(DeployServicesRepair, AMissingServiceIsSkippedAndTheReReadDecides) {
  elevate();
  m_.winsim({"service-delete", "AppXSvc"});
  disable("ClipSVC");
  ASSERT_TRUE(install::repair_deploy_services(app_, true));
  EXPECT_EQ(sc_calls().size(), 1u);
  EXPECT_EQ(install::read_service_start("AppXSvc"), (install::ServiceState{Kind::Missing, 0}));
}

TEST_F(DeployServicesRepair, TheRegistryStandsInWhenScIsMissingOrFails) {
  elevate();
  disable("AppXSvc");
  m_.winsim({"fail", "sc-config", "1"});
  ASSERT_TRUE(install::repair_deploy_services(app_, true));
  EXPECT_EQ(journal()[0]["fault"], true);
  EXPECT_EQ(install::read_service_start("AppXSvc"), (install::ServiceState{Kind::Enabled, 3}));
  EXPECT_NE(log().find("[install] restored services: [\"AppXSvc\"]\n"), std::string::npos);

  disable("ClipSVC");
  remove_sc();
  ASSERT_TRUE(install::repair_deploy_services(app_, true));
  EXPECT_EQ(install::read_service_start("ClipSVC"), (install::ServiceState{Kind::Enabled, 3}));
  EXPECT_EQ(sc_calls().size(), 1u) << "no sc.exe ran the second time";
}

TEST_F(DeployServicesRepair, WithoutAdministratorRightsTheServicesStayDisabled) {
  disable("AppXSvc");
  disable("ClipSVC");
  EXPECT_EQ(install::repair_deploy_services(app_, true), std::unexpected(k_still_disabled));
  EXPECT_EQ(sc_calls().size(), 2u) << "sc.exe was asked and refused with access denied";
  EXPECT_NE(log().find("[install] restored services: []\n"), std::string::npos) << log();
  EXPECT_EQ(install::read_service_start("AppXSvc"), (install::ServiceState{Kind::Disabled, 0}));

  store_ui_language(false);
  EXPECT_EQ(install::repair_deploy_services(app_, true).error(),
            (CmdError{"SERVICE_DISABLED", "部署服务仍被禁用", "AppXSvc / ClipSVC"}));
}

TEST_F(DeployServicesRepair, AStartValueThatCannotBeReadIsLeftAlone) {
  elevate();
  disable("ClipSVC");
  m_.winsim({"reg-set", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\AppXSvc", "Start", "REG_SZ", "4"});
  ASSERT_TRUE(install::repair_deploy_services(app_, true));
  EXPECT_EQ(sc_calls(), (std::vector<nlohmann::json>{{"config", "ClipSVC", "start=", "demand"}}));
}

}  // namespace
}  // namespace qn
