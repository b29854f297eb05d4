#include "platform/system_facts.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "core/arch.hpp"
#include "support/sim_machine.hpp"

namespace qn::platform {
namespace {

TEST(AdministratorTest, ComesFromTheSimulatedMachineNeverTheUid) {
  test::SimMachine machine;
  machine.enter();
  EXPECT_FALSE(is_user_an_admin());  // CI runs as root; the simulated user is no administrator
  ::setenv("QNSIM_ELEVATED", "1", 1);
  EXPECT_TRUE(is_user_an_admin());
  ::setenv("QNSIM_ELEVATED", "0", 1);
  EXPECT_FALSE(is_user_an_admin());
  machine.set_fact("admin", "true");
  EXPECT_TRUE(is_user_an_admin());
}

struct CpuCase {
  const char* cpu_fact;  // null: remove the fact
  const char* registry;  // null: remove the value
  std::string_view detected;
};

TEST(DetectCpuArch, NativeMachineFirstThenTheRegistryThenX64) {
  const std::vector<CpuCase> cases = {
      {"arm64", "AMD64", "aarch64"},   // an emulated assistant still sees the native processor
      {"x64", "ARM64", "x86_64"},
      {nullptr, " arm64 ", "aarch64"},
      {nullptr, "AMD64", "x86_64"},
      {nullptr, "x86", "x86_64"},
      {nullptr, nullptr, "x86_64"},
  };
  const char* key = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  for (const auto& c : cases) {
    test::SimMachine machine;
    machine.enter();
    machine.set_fact("cpu", c.cpu_fact ? c.cpu_fact : "null");
    if (c.registry) {
      machine.winsim({"reg-set", key, "PROCESSOR_ARCHITECTURE", "REG_SZ", c.registry});
    } else {
      machine.winsim({"reg-delete", key, "PROCESSOR_ARCHITECTURE"});
    }
    EXPECT_EQ(detect_cpu_arch(), c.detected) << (c.cpu_fact ? c.cpu_fact : "-") << " " << (c.registry ? c.registry : "-");
  }
}

TEST(ParseArch, AcceptsExactlyTheFourNames) {
  EXPECT_EQ(parse_arch("x64"), Arch::x64);
  EXPECT_EQ(parse_arch("x86_64"), Arch::x64);
  EXPECT_EQ(parse_arch("arm64"), Arch::arm64);
  EXPECT_EQ(parse_arch("aarch64"), Arch::arm64);
  for (const char* bad : {"X64", "amd64", "", " x64", "arm"}) {
    auto parsed = parse_arch(bad);
    ASSERT_FALSE(parsed) << bad;
    EXPECT_EQ(parsed.error().code, "BAD_ARCH");
    EXPECT_EQ(parsed.error().hint, "x64 / arm64");
  }
}

TEST(ParseArch, NoTextMeansThisMachine) {
  test::SimMachine machine;
  machine.enter();
  machine.set_fact("cpu", "arm64");
  EXPECT_EQ(parse_arch(std::nullopt), Arch::arm64);
}

}  // namespace
}  // namespace qn::platform
