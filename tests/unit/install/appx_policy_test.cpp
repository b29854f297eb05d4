/*
 * Checks how sideloading permission is read, judged and switched on. Reading gathers four
 * independent facts: the group policy value, the state of two services and the local unlock value.
 * The check blocks on a group policy of zero, and enabling writes the local value after the same
 * policy test. Registry, services and elevation are simulated, and registry state is compared
 * before and after refusals.
 */
#include "install/appx_policy.hpp"

#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "install_fixture.hpp"

namespace qn {
namespace {

using Kind = install::ServiceState::Kind;

const std::string k_gpo_key = "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Appx";
const std::string k_unlock_key = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\AppModelUnlock";

// Shared by the check and the enable tests: both paths must report a forbidding policy with the
// very same error.
const CmdError k_blocked{"POLICY_BLOCKED", "Sideloading is disabled by organization policy",
                         "Contact your administrator. Group Policy will not be changed."};

class AppxPolicy : public test::InstallTest {
 protected:
  void set_gpo(const std::string& type, const std::string& value) {
    // The type is a parameter because the reader must tell DWORD kinds from other types holding
    // the same digits.
    m_.winsim({"reg-set", k_gpo_key, "AllowAllTrustedApps", type, value});
  }
  void set_unlock(const std::string& value) { m_.winsim({"reg-set", k_unlock_key, "AllowAllTrustedApps", "REG_DWORD", value}); }
  void elevate() { ::setenv("QNSIM_ELEVATED", "1", 1); }
};

TEST_F(AppxPolicy, AFreshMachineAllowsSideloadingWithItsServicesEnabled) {
  EXPECT_EQ(install::read_appx_policy_state(),
            (install::AppxPolicyState{std::nullopt, {Kind::Enabled, 3}, {Kind::Enabled, 3}, 1u}));
  EXPECT_TRUE(install::check_sideload_policy());
}

TEST_F(AppxPolicy, ReadsEveryFactOnItsOwn) {
  // A big-endian DWORD of 7 must read as 7; taken in the wrong byte order it would be 0x07000000.
  set_gpo("REG_DWORD_BIG_ENDIAN", "7");
  m_.winsim({"reg-delete", k_unlock_key});
  m_.winsim({"service-set", "ClipSVC", "disabled"});
  m_.winsim({"service-delete", "AppXSvc"});
  // The second field is AppXSvc, deleted above, and the third is ClipSVC, disabled above. A
  // missing unlock key gives no value, which is not the same as 0.
  EXPECT_EQ(install::read_appx_policy_state(), (install::AppxPolicyState{7u, {Kind::Missing, 0}, {Kind::Disabled, 0}, std::nullopt}));
}

TEST_F(AppxPolicy, OnlyAGroupPolicyOfZeroBlocks) {
  struct Case {
    std::string gpo_type, gpo, unlock;
    bool blocked;
  };
  // Policy and local value are set against each other in the DWORD rows, so a check that looked at
  // the wrong one would fail.
  const Case cases[] = {
      {"REG_DWORD", "0", "1", true},    // the local value cannot lift the policy
      {"REG_DWORD_BIG_ENDIAN", "0", "1", true},
      {"REG_DWORD", "1", "0", false},   // the local value is not consulted
      {"REG_DWORD", "2", "0", false},
      {"REG_QWORD", "0", "0", false},   // not a DWORD: absent
      {"REG_SZ", "0", "0", false},
  };
  for (const auto& c : cases) {
    // The rows share one machine, so both values are overwritten every time and nothing carries
    // over from the row before.
    set_gpo(c.gpo_type, c.gpo);
    set_unlock(c.unlock);
    auto checked = install::check_sideload_policy();
    EXPECT_EQ(!checked, c.blocked) << c.gpo_type << " " << c.gpo;
    if (!checked) {
      EXPECT_EQ(checked.error(), k_blocked);
    }
  }
}

TEST_F(AppxPolicy, TheBlockSpeaksChineseToo) {
  store_ui_language(false);
  set_gpo("REG_DWORD", "0");
  EXPECT_EQ(install::check_sideload_policy().error(),
            (CmdError{"POLICY_BLOCKED", "组织策略已禁用旁加载", "请联系系统管理员。安装助手不会修改组策略。"}));
}

TEST_F(AppxPolicy, EnablingNeverOverridesAForbiddingPolicy) {
  // Elevated on purpose: with the rights to write, the refusal can come from the policy alone.
  elevate();
  set_gpo("REG_DWORD", "0");
  set_unlock("0");
  const auto before = state("registry.json");
  EXPECT_EQ(install::enable_sideloading(), std::unexpected(k_blocked));
  // The local value must still be 0, which shows that the policy is tested before anything is
  // written.
  EXPECT_EQ(state("registry.json"), before);
}

TEST_F(AppxPolicy, EnablingWithoutAdministratorRightsIsAccessDenied) {
  set_unlock("0");
  const auto before = state("registry.json");
  // No group policy is set here, so the policy test passes and the failure comes from opening the
  // key. The system's own text goes into the hint.
  EXPECT_EQ(install::enable_sideloading(), std::unexpected(CmdError{"UNLOCK_FAILED", "Unable to open sideloading registry key",
                                                           "Access is denied. (os error 5)"}));
  EXPECT_EQ(state("registry.json"), before);
  store_ui_language(false);
  EXPECT_EQ(install::enable_sideloading().error().message, "无法打开旁加载注册表项");
}

TEST_F(AppxPolicy, AnAdministratorSetsTheLocalValueCreatingTheKeyWhenNeeded) {
  elevate();
  set_unlock("0");
  ASSERT_TRUE(install::enable_sideloading());
  EXPECT_EQ(install::read_appx_policy_state().unlock, 1u);

  // Setting an existing value is covered above; now the whole key is gone and has to be created
  // along with it.
  m_.winsim({"reg-delete", k_unlock_key});
  ASSERT_TRUE(install::enable_sideloading());
  // The whole key is compared, so a stray extra value or a type other than REG_DWORD fails too.
  EXPECT_EQ(state("registry.json")[k_unlock_key],
            (nlohmann::json{{"AllowAllTrustedApps", {{"type", "REG_DWORD"}, {"data", 1}}}}));
}

TEST_F(AppxPolicy, AKeyThatCannotBeOpenedIsUnlockFailed) {
  elevate();
  // Being elevated does not help when the key itself denies access; the outcome is the same code
  // and hint as without rights.
  m_.winsim({"put", "registry.json", "/" + k_unlock_key + "/@access", "\"denied\""});
  auto error = install::enable_sideloading();
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().code, "UNLOCK_FAILED");
  EXPECT_EQ(error.error().hint, "Access is denied. (os error 5)");
}

}  // namespace
}  // namespace qn
