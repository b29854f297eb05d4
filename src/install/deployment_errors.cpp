/*
 * Turns the raw text of a failed deployment into an error record with a code, a message and advice
 * in the user's language. The text is upper-cased once and searched for known error codes by
 * walking a fixed table from top to bottom. When no row matches, a general record carries the
 * start of the original text. The order of the table is part of the behaviour, because one Windows
 * message can name several codes.
 */
#include "install/deployment_errors.hpp"

#include <array>
#include <string>

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/text_util.hpp"
#include "core/ui_language.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"

namespace qn::install {
namespace {

// What is searched for in the upper-cased text and the code it gives.
struct Needle {
  // Must be written fully in upper case, including the X of the prefix, because the text searched
  // has been upper-cased; a needle with "0x" would never be found.
  std::string_view upper;
  // The spelling put into the error record, with the usual small x.
  std::string_view code;
};

// A row matches when any of its needles occurs; the first needle found, in this order, names
// the code.
struct DeployErrorRow {
  // Two places suffice for codes that share one message and advice; a row with a single code fills
  // the second with k_none.
  std::array<Needle, 2> needles;
  Text message;
  Text hint;
};

// Both views are empty, which find_needle takes as an unused place. Rows left out of the table's
// initializer would have such needles too and match nothing.
constexpr Needle k_none{};

// Searched top to bottom; the first matching row decides, wherever its needle stands.
constexpr std::array<DeployErrorRow, 13> k_rows{{
    {{{{"0X80073D01", "0x80073D01"}, k_none}},
     {"系统策略阻止了应用部署", "Policy blocked app deployment"},
     {"请将错误码提供给系统管理员，确认当前账户和设备是否允许安装此应用。安装助手不会更改组织策略。",
      "Ask your administrator whether this account and device can install the app. Include the error code. "
      "Organization policy will be left unchanged."}},
    {{{{"0X80073CFD", "0x80073CFD"}, k_none}},
     {"未满足安装包的前置条件", "An installation prerequisite was not met"},
     {"请在环境检查中核对 Windows 版本和系统组件，并查看 Windows 部署日志中列出的具体要求。",
      "Check the Windows version and system components in diagnostics. Review the Windows deployment log for the "
      "specific requirement."}},
    {{{{"0X80073D02", "0x80073D02"}, k_none}},
     {"安装所需的资源正在使用中", "Resources needed for installation are in use"},
     {"请保存工作并退出占用资源的应用（包括可能仍在托盘中运行的 Quillon），然后重试。",
      "Save your work and close the affected apps, including Quillon if it is still in the system tray, then "
      "retry."}},
    {{{{"0X80073CFF", "0x80073CFF"}, k_none}},
     {"未满足应用旁加载或许可要求", "App sideloading or licensing requirements were not met"},
     {"请检查设备是否允许安装受信任的应用包，以及许可是否适用。受管理的设备请联系系统管理员。",
      "Check whether the device allows trusted app packages and has the required license. For managed devices, "
      "contact your administrator."}},
    {{{{"0X800B0109", "0x800B0109"}, k_none}},
     {"安装包签名不受信任", "Package certificate is not trusted"},
     {"请核对安装包来源和系统证书链，解决信任问题后重新验签。受管理的设备请联系管理员。",
      "Check the package source and the system certificate chain before verifying again. For managed devices, "
      "contact your administrator."}},
    {{{{"0X80073D28", "0x80073D28"}, k_none}},
     {"安装需要管理员权限", "Administrator privileges required for installation"},
     {"请以管理员身份运行本程序后重试。", "Please run this installer as Administrator and try again."}},
    {{{{"0X80070005", "0x80070005"}, k_none}},
     {"拒绝访问", "Access denied"},
     {"请确认当前账户有权读取安装包，并检查 Windows 安全中心的保护历史记录。受管理的设备请联系管理员。",
      "Check read access to the package and review Protection History in Windows Security. For managed devices, "
      "contact your administrator."}},
    {{{{"0X80073CF3", "0x80073CF3"}, k_none}},
     {"安装包依赖缺失或冲突", "Missing or conflicting package dependencies"},
     {"请先通过 Windows 更新把系统补到最新，再重试安装。",
      "Install the latest Windows Updates first, then try installing again."}},
    {{{{"0X80073D06", "0x80073D06"}, k_none}},
     {"已安装更新版本的 Quillon", "A newer version of Quillon is already installed"},
     {"当前安装包版本低于已安装版本，无需重复安装。",
      "The selected package version is older than the installed version."}},
    // Out of space while unpacking: the deployment-specific code wins over the generic one.
    {{{{"0X80073CF4", "0x80073CF4"}, {"0X80070070", "0x80070070"}}},
     {"可用空间不足，无法展开应用包", "Not enough free space to unpack the MSIX"},
     {"请检查应用安装盘和系统盘的剩余空间。更换下载目录后，安装盘仍需有足够空间展开 MSIX。",
      "Check free space on the installation and system drives. Moving the download still requires space on the "
      "installation drive to unpack the MSIX."}},
    {{{{"0X80073CF9", "0x80073CF9"}, k_none}},
     {"Windows 无法安装应用包", "Windows could not install the app package"},
     {"请运行安装诊断，并查看事件查看器中 AppXDeployment-Server 日志的具体错误。",
      "Run diagnostics and check the AppXDeployment-Server log in Event Viewer for the underlying error."}},
    {{{{"0X80070422", "0x80070422"}, k_none}},
     {"所需的 Windows 服务无法启动", "A required Windows service could not start"},
     {"请运行安装诊断，检查部署服务是否被禁用。受管理的设备请联系管理员。",
      "Run diagnostics to check for disabled deployment services. For managed devices, contact your "
      "administrator."}},
    {{{{"0X80073CF6", "0x80073CF6"}, k_none}},
     {"应用包注册失败", "AppX package registration failed"},
     {"可能是旧版包缓存冲突或系统组件异常。建议重启电脑后重试，或先在右上角「设置 → 卸载 Quillon」清理后再安装。",
      "Possible stale package cache conflict. Restart your PC and retry, or run Settings → Uninstall Quillon "
      "first."}},
}};

// Each hint below has to keep its one placeholder in both languages, since the template is chosen
// at run time and fmt cannot check it while compiling.
constexpr Text k_unknown_message{"安装失败（未知错误）", "Installation failed (unknown error)"};
constexpr Text k_unknown_hint{
    "可在「预览反馈内容」中检查问题摘要。以下是本机返回的详细信息，请勿直接分享敏感内容。\n{}",
    "Use \"Preview feedback\" to review the summary. Check the following local details for private information "
    "before sharing.\n{}"};

constexpr std::size_t k_detail_chars = 400;

// The first needle of the row found in the text, in the row's order.
const Needle* find_needle(const DeployErrorRow& row, std::string_view upper_text) {
  for (const Needle& needle : row.needles) {
    // The test for an empty needle is essential: find reports an empty text at position 0, so
    // k_none would otherwise match any input and the first row would claim every error.
    if (!needle.upper.empty() && upper_text.find(needle.upper) != std::string_view::npos) return &needle;
  }
  return nullptr;
}

// The local details shown with an unknown failure: the first 400 characters, trimmed.
std::string unknown_failure_detail(std::string_view error_text) {
  // The lossy conversion is used only for text that is not valid UTF-8, so that the cut by
  // characters below works on well-formed text.
  const std::string text = is_valid_utf8(error_text) ? std::string(error_text) : from_utf8_lossy(error_text);
  // The cut comes before the trim, so leading white space uses up part of the limit: 10 blanks
  // followed by 500 letters give 390 letters.
  return std::string(trim_ws(utf8_prefix(text, k_detail_chars)));
}

}  // namespace

CmdError map_deploy_error(std::string_view error_text) {
  // One decision of the language for every text of the record.
  const bool english = ui_language_code() == "en";
  const auto in_language = [english](const Text& text) { return std::string(english ? text.en : text.zh); };

  // Makes the search independent of letter case: 0x80073cf3 and 0X80073CF3 both become 0X80073CF3.
  // The prefix is still required, so a bare 80073CF3 is not recognised.
  const std::string upper_text = unicode_upper(error_text);
  // Table order beats position in the text. A message that opens with 0x80073CF9 and later
  // mentions 0x80073CF3 gives 0x80073CF3, whose row stands higher, so the more specific cause is
  // reported. A new row for a general code therefore belongs below the specific ones.
  for (const DeployErrorRow& row : k_rows) {
    if (const Needle* found = find_needle(row, upper_text)) {
      // The code comes from the needle and not from the row: a text with only 0x80070070 reports
      // that code, while one that also holds 0x80073CF4 reports 0x80073CF4, with the same message
      // and advice.
      return CmdError{std::string(found->code), in_language(row.message), in_language(row.hint)};
    }
  }
  // The details are taken from the original text, not the upper-cased copy, so they read as
  // Windows wrote them. The search above covered the whole text, so a known code beyond the shown
  // part would still have been found.
  return CmdError{"INSTALL_FAILED", in_language(k_unknown_message),
                  fmt::format(fmt::runtime(english ? k_unknown_hint.en : k_unknown_hint.zh),
                              unknown_failure_detail(error_text))};
}

}  // namespace qn::install
