#include "install/deployment_errors.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text_util.hpp"
#include "core/ui_language.hpp"

namespace qn {
namespace {

struct Row {
  std::string needle;  // as a cmdlet would print it
  std::string code;
  std::string message_zh;
  std::string message_en;
  std::string hint_zh;
  std::string hint_en;
};

// The table in its order, with both languages' texts.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"0x80073D01", "0x80073D01", "系统策略阻止了应用部署", "Policy blocked app deployment",
       "请将错误码提供给系统管理员，确认当前账户和设备是否允许安装此应用。安装助手不会更改组织策略。",
       "Ask your administrator whether this account and device can install the app. Include the error code. "
       "Organization policy will be left unchanged."},
      {"0x80073CFD", "0x80073CFD", "未满足安装包的前置条件", "An installation prerequisite was not met",
       "请在环境检查中核对 Windows 版本和系统组件，并查看 Windows 部署日志中列出的具体要求。",
       "Check the Windows version and system components in diagnostics. Review the Windows deployment log for the "
       "specific requirement."},
      {"0x80073D02", "0x80073D02", "安装所需的资源正在使用中", "Resources needed for installation are in use",
       "请保存工作并退出占用资源的应用（包括可能仍在托盘中运行的 Quillon），然后重试。",
       "Save your work and close the affected apps, including Quillon if it is still in the system tray, then retry."},
      {"0x80073CFF", "0x80073CFF", "未满足应用旁加载或许可要求", "App sideloading or licensing requirements were not met",
       "请检查设备是否允许安装受信任的应用包，以及许可是否适用。受管理的设备请联系系统管理员。",
       "Check whether the device allows trusted app packages and has the required license. For managed devices, "
       "contact your administrator."},
      {"0x800B0109", "0x800B0109", "安装包签名不受信任", "Package certificate is not trusted",
       "请核对安装包来源和系统证书链，解决信任问题后重新验签。受管理的设备请联系管理员。",
       "Check the package source and the system certificate chain before verifying again. For managed devices, "
       "contact your administrator."},
      {"0x80073D28", "0x80073D28", "安装需要管理员权限", "Administrator privileges required for installation",
       "请以管理员身份运行本程序后重试。", "Please run this installer as Administrator and try again."},
      {"0x80070005", "0x80070005", "拒绝访问", "Access denied",
       "请确认当前账户有权读取安装包，并检查 Windows 安全中心的保护历史记录。受管理的设备请联系管理员。",
       "Check read access to the package and review Protection History in Windows Security. For managed devices, "
       "contact your administrator."},
      {"0x80073CF3", "0x80073CF3", "安装包依赖缺失或冲突", "Missing or conflicting package dependencies",
       "请先通过 Windows 更新把系统补到最新，再重试安装。",
       "Install the latest Windows Updates first, then try installing again."},
      {"0x80073D06", "0x80073D06", "已安装更新版本的 Quillon", "A newer version of Quillon is already installed",
       "当前安装包版本低于已安装版本，无需重复安装。", "The selected package version is older than the installed version."},
      {"0x80070070", "0x80070070", "可用空间不足，无法展开应用包", "Not enough free space to unpack the MSIX",
       "请检查应用安装盘和系统盘的剩余空间。更换下载目录后，安装盘仍需有足够空间展开 MSIX。",
       "Check free space on the installation and system drives. Moving the download still requires space on the "
       "installation drive to unpack the MSIX."},
      {"0x80073CF9", "0x80073CF9", "Windows 无法安装应用包", "Windows could not install the app package",
       "请运行安装诊断，并查看事件查看器中 AppXDeployment-Server 日志的具体错误。",
       "Run diagnostics and check the AppXDeployment-Server log in Event Viewer for the underlying error."},
      {"0x80070422", "0x80070422", "所需的 Windows 服务无法启动", "A required Windows service could not start",
       "请运行安装诊断，检查部署服务是否被禁用。受管理的设备请联系管理员。",
       "Run diagnostics to check for disabled deployment services. For managed devices, contact your administrator."},
      {"0x80073CF6", "0x80073CF6", "应用包注册失败", "AppX package registration failed",
       "可能是旧版包缓存冲突或系统组件异常。建议重启电脑后重试，或先在右上角「设置 → 卸载 Quillon」清理后再安装。",
       "Possible stale package cache conflict. Restart your PC and retry, or run Settings → Uninstall Quillon first."},
  };
  return table;
}

std::string cmdlet_text(std::string_view hresult) {
  return "Add-AppxPackage : Deployment failed with HRESULT: " + std::string(hresult) +
         ", Install failed. Please contact your software vendor. (Exception from HRESULT: " + std::string(hresult) + ")";
}

TEST(MapDeployError, EveryRowInBothLanguages) {
  for (const Row& row : rows()) {
    store_ui_language(true);
    EXPECT_EQ(install::map_deploy_error(cmdlet_text(row.needle)), (CmdError{row.code, row.message_en, row.hint_en}));
    store_ui_language(false);
    EXPECT_EQ(install::map_deploy_error(cmdlet_text(row.needle)), (CmdError{row.code, row.message_zh, row.hint_zh}));
  }
}

TEST(MapDeployError, TheEarliestRowWinsWhereverItsCodeStands) {
  store_ui_language(true);
  EXPECT_EQ(install::map_deploy_error("0x80073CF9 after a retry: 0x80073D01").code, "0x80073D01");
  // Every row against all the rows below it, written before it.
  const auto& table = rows();
  for (std::size_t row = 0; row < table.size(); ++row) {
    std::string text;
    for (std::size_t later = table.size(); later-- > row;) text += table[later].needle + "; ";
    EXPECT_EQ(install::map_deploy_error(text).code, table[row].code) << text;
  }
}

TEST(MapDeployError, CodesAreFoundInAnyCase) {
  store_ui_language(true);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"error 0x80073cff", "0x80073CFF"},
      {"ERROR 0X80073CFF", "0x80073CFF"},
      {"hresult 0x800b0109.", "0x800B0109"},
      {"(0x80073d28)", "0x80073D28"},
      // Full Unicode upper-casing: the ligature "ﬀ" becomes "FF".
      {"0x80073c\uFB00", "0x80073CFF"},
      {"code80073CFF", "INSTALL_FAILED"},
      {"0x80073CF", "INSTALL_FAILED"},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(install::map_deploy_error(text).code, code) << text;
}

TEST(MapDeployError, OutOfSpaceNamesTheDeploymentCodeWhenPresent) {
  store_ui_language(true);
  EXPECT_EQ(install::map_deploy_error("failed: 0x80070070").code, "0x80070070");
  EXPECT_EQ(install::map_deploy_error("0x80070070 then 0x80073CF4").code, "0x80073CF4");
  EXPECT_EQ(install::map_deploy_error("0x80073cf4 then 0x80070070").code, "0x80073CF4");
  const CmdError alone = install::map_deploy_error("0x80073CF4");
  EXPECT_EQ(alone.code, "0x80073CF4");
  EXPECT_EQ(alone.message, "Not enough free space to unpack the MSIX");
  // The out-of-space row still comes after the rows above it.
  EXPECT_EQ(install::map_deploy_error("0x80073CF4 0x80073D06").code, "0x80073D06");
}

TEST(MapDeployError, TheBareNewerVersionCode) {
  store_ui_language(true);
  EXPECT_EQ(install::map_deploy_error(install::k_newer_version_installed),
            (CmdError{"0x80073D06", "A newer version of Quillon is already installed",
                      "The selected package version is older than the installed version."}));
}

TEST(MapDeployError, UnknownFailuresCarryTheirFirst400CharactersTrimmed) {
  constexpr std::string_view k_prefix_en =
      "Use \"Preview feedback\" to review the summary. Check the following local details for private information "
      "before sharing.\n";
  constexpr std::string_view k_prefix_zh = "可在「预览反馈内容」中检查问题摘要。以下是本机返回的详细信息，请勿直接分享敏感内容。\n";
  store_ui_language(true);

  struct Case {
    std::string label;
    std::string text;
    std::string detail;
  };
  std::string long_text = "  Remove-AppxPackage: ";
  while (long_text.size() < 1000) long_text += "something else went wrong; ";
  const std::vector<Case> cases = {
      {"1,000 characters", long_text, std::string(trim_ws(long_text.substr(0, 400)))},
      {"blanks only", "   \t  \r\n ", ""},
      {"empty", "", ""},
      {"blank where the cut falls", std::string(399, 'a') + " " + std::string(600, 'b'), std::string(399, 'a')},
      {"characters, not bytes", std::string(3, ' ') + [] {
         std::string wide;
         for (int i = 0; i < 500; ++i) wide += "错";
         return wide;
       }(),
       [] {
         std::string wide;
         for (int i = 0; i < 397; ++i) wide += "错";
         return wide;
       }()},
      {"the text is kept as given, not upper-cased", "access is denied by policy", "access is denied by policy"},
      {"ill-formed bytes are replaced", "bad \xFF byte", "bad \uFFFD byte"},
  };
  for (const Case& c : cases) {
    const CmdError error = install::map_deploy_error(c.text);
    EXPECT_EQ(error.code, "INSTALL_FAILED") << c.label;
    EXPECT_EQ(error.message, "Installation failed (unknown error)") << c.label;
    EXPECT_EQ(error.hint, std::string(k_prefix_en) + c.detail) << c.label;
  }

  store_ui_language(false);
  EXPECT_EQ(install::map_deploy_error("  Unexpected failure. "),
            (CmdError{"INSTALL_FAILED", "安装失败（未知错误）", std::string(k_prefix_zh) + "Unexpected failure."}));
}

}  // namespace
}  // namespace qn
