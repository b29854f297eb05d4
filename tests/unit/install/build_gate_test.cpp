#include "install/build_gate.hpp"

#include "install_fixture.hpp"

namespace qn {
namespace {

const std::string k_key = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

class BuildGate : public test::InstallTest {};

TEST_F(BuildGate, BuildsBefore19041AreRefused) {
  struct Case {
    std::string type, data;
    std::optional<std::string> refused_build;
  };
  const Case cases[] = {
      {"REG_SZ", "19040", "19040"},   {"REG_SZ", " 18363\r\n", "18363"}, {"REG_SZ", "+10240", "10240"},
      {"REG_SZ", "1", "1"},           {"REG_EXPAND_SZ", "17763", "17763"},
      {"REG_SZ", "19041", std::nullopt}, {"REG_SZ", "22631", std::nullopt}, {"REG_SZ", "", std::nullopt},
      {"REG_SZ", "0", std::nullopt},     {"REG_SZ", "abc", std::nullopt},   {"REG_SZ", "-5", std::nullopt},
      {"REG_SZ", "4294967296", std::nullopt},  // does not parse, so counts as unreadable
      {"REG_DWORD", "19040", std::nullopt},    // not a string value
  };
  for (const auto& c : cases) {
    m_.winsim({"reg-set", k_key, "CurrentBuildNumber", c.type, c.data});
    auto gate = install::require_supported_build();
    if (!c.refused_build) {
      EXPECT_TRUE(gate) << c.data;
      continue;
    }
    ASSERT_FALSE(gate) << c.data;
    EXPECT_EQ(gate.error(), (CmdError{"UNSUPPORTED_OS_BUILD", "Windows version is too old",
                                      "Current build is " + *c.refused_build +
                                          "; official Quillon requires Windows 10 Build 19041 (2004) or later."}));
  }
}

TEST_F(BuildGate, AMissingBuildPasses) {
  EXPECT_TRUE(install::require_supported_build()) << "a fresh machine is build 22631";
  m_.winsim({"reg-delete", k_key, "CurrentBuildNumber"});
  EXPECT_TRUE(install::require_supported_build());
  m_.winsim({"reg-delete", k_key});
  EXPECT_TRUE(install::require_supported_build());
}

TEST_F(BuildGate, TheMachinesBuildFactIsTheRegistrysBuild) {
  m_.set_fact("build", "19040");
  store_ui_language(false);
  EXPECT_EQ(install::require_supported_build().error(),
            (CmdError{"UNSUPPORTED_OS_BUILD", "Windows 系统版本过低",
                      "当前系统为 Build 19040，官方 Quillon 要求 Windows 10 Build 19041（2004）或更高版本。"}));
}

}  // namespace
}  // namespace qn
