#include "diagnostics/machine_checks.hpp"

#include <gtest/gtest.h>

#include "support/sim_machine.hpp"

namespace qn {
namespace {

constexpr diagnostics::RunLanguage k_en{.english = true};
constexpr diagnostics::RunLanguage k_zh{.english = false};
constexpr const char* k_key = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

TEST(OsItem, JudgesTheBuildReadFromTheRegistry) {
  struct Case {
    const char* build;
    const char* display;  // null: no DisplayVersion value
    const char* status;
    const char* detail;
  };
  const Case cases[] = {
      {"19040", "2004", "fail", "Windows 10 2004 (Build 19040), requires Build 19041 or later"},
      {"19041", nullptr, "ok", "Windows 10 (Build 19041), supported"},
      {" 19045 ", "22H2", "ok", "Windows 10 22H2 (Build 19045), supported"},
      {"21999", "", "ok", "Windows 10  (Build 21999), supported"},  // an empty display version leaves its blank
      {"22000", "21H2", "ok", "Windows 11 21H2 (Build 22000), supported"},
      {"0", "23H2", "fail", "Unable to read Windows build number"},
      {"abc", "23H2", "fail", "Unable to read Windows build number"},
      {"1", nullptr, "fail", "Windows 10 (Build 1), requires Build 19041 or later"},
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
    const diagnostics::EnvCheck item = diagnostics::check_os_item(diagnostics::read_windows_version(), k_en);
    EXPECT_EQ(item.status, c.status) << c.build;
    EXPECT_EQ(item.detail, c.detail) << c.build;
    EXPECT_EQ(item.id, "os");
    EXPECT_EQ(item.title, "Operating System");
  }
  m.winsim({"reg-delete", k_key});
  EXPECT_EQ(diagnostics::check_os_item(diagnostics::read_windows_version(), k_zh).detail, "无法读取系统版本号");
}

TEST(OsItem, ChineseTexts) {
  const diagnostics::WindowsVersion old{.build = 19040, .display_version = "2004"};
  EXPECT_EQ(diagnostics::check_os_item(old, k_zh).detail, "Windows 10 2004（Build 19040），版本过低，需要 Build 19041 及以上");
  EXPECT_EQ(diagnostics::check_os_item(diagnostics::WindowsVersion{.build = 22631, .display_version = std::nullopt}, k_zh).detail,
            "Windows 11（Build 22631），满足要求");
  EXPECT_EQ(diagnostics::check_os_item(old, k_zh).title, "操作系统");
}

TEST(ArchItem, LabelsThePackageNamesPerArchitectureText) {
  struct Case {
    const char* arch;
    const char* status;
    const char* en;
    const char* zh;
  };
  const Case cases[] = {
      {"x64", "ok", "x64, matched package Quillon-x64.msix", "x64，已自动匹配安装包 Quillon-x64.msix"},
      {"x86_64", "ok", "x64, matched package Quillon-x64.msix", "x64，已自动匹配安装包 Quillon-x64.msix"},
      {"arm64", "ok", "arm64, matched package Quillon-arm64.msix", "arm64，已自动匹配安装包 Quillon-arm64.msix"},
      {"aarch64", "ok", "ARM64, matched package Quillon-arm64.msix", "ARM64，已自动匹配安装包 Quillon-arm64.msix"},
      {"ARM64", "fail", "ARM64 is unsupported (x64 / ARM64 only)", "ARM64 不受支持（仅支持 x64 / ARM64）"},
      {"x86", "fail", "x86 is unsupported (x64 / ARM64 only)", "x86 不受支持（仅支持 x64 / ARM64）"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diagnostics::check_arch_item(c.arch, k_en), (diagnostics::EnvCheck{"arch", "CPU Architecture", c.en, c.status})) << c.arch;
    EXPECT_EQ(diagnostics::check_arch_item(c.arch, k_zh), (diagnostics::EnvCheck{"arch", "CPU 架构", c.zh, c.status})) << c.arch;
  }
}

TEST(AdminItem, RightsAreWelcomeNotRequired) {
  EXPECT_EQ(diagnostics::check_admin_item(true, k_en),
            (diagnostics::EnvCheck{"admin", "Administrator Privileges", "Running with administrator privileges", "ok"}));
  EXPECT_EQ(diagnostics::check_admin_item(false, k_zh),
            (diagnostics::EnvCheck{"admin", "管理员权限", "当前为普通权限：通常可直接为当前用户安装，必要时会请求一次提权", "warn"}));
}

}  // namespace
}  // namespace qn
