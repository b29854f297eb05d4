#include "diagnostics/os_version.hpp"

#include <gtest/gtest.h>

#include "support/sim_machine.hpp"

namespace qn {
namespace {

constexpr const char* k_key = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

TEST(OsVersion, NamesTheReleaseFromTheBuildAndAddsTheDisplayVersion) {
  struct Case {
    const char* build;
    const char* display;  // null: the value is removed
    const char* expected;
  };
  const Case cases[] = {
      {"22631", " 23H2 ", "Windows 11 23H2 (Build 22631)"},
      {"22000", nullptr, "Windows 11 (Build 22000)"},
      {"21999", "21H2", "Windows 10 21H2 (Build 21999)"},
      {"19045", nullptr, "Windows 10 (Build 19045)"},
      {"0", "22H2", "Windows (unknown build)"},
      {"abc", "22H2", "Windows (unknown build)"},
  };
  test::SimMachine m;
  m.enter();
  for (const Case& c : cases) {
    m.winsim({"reg-set", k_key, "CurrentBuildNumber", "REG_SZ", c.build});
    if (c.display) {
      m.winsim({"reg-set", k_key, "DisplayVersion", "REG_SZ", c.display});
    } else {
      m.winsim({"reg-delete", k_key, "DisplayVersion"});
    }
    EXPECT_EQ(diagnostics::describe_os_version(), c.expected) << c.build;
  }
  m.winsim({"reg-delete", k_key});
  EXPECT_EQ(diagnostics::describe_os_version(), "Windows (unknown build)");
}

}  // namespace
}  // namespace qn
