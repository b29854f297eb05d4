/*
 * Asks Windows PowerShell for a package's signature and turns the answer into either the signer's
 * details or an error for the user. The check builds the script, runs it, parses the JSON it
 * prints and accepts only the status Valid. A check that did not work and a signature that is not
 * valid end in different error codes, and neither yields a SigInfo. The language of these errors
 * comes from the caller's flag, which is handed down to each text.
 */
#include "install/authenticode.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "core/json_document.hpp"
#include "core/powershell_runner.hpp"
#include "core/ps_quote.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"

namespace qn::install {
namespace {

constexpr Text k_component_message{"系统数字签名校验组件加载失败", "System signature verification component failed to load"};
constexpr Text k_component_hint{
    "未能调用 Windows PowerShell 的 Microsoft.PowerShell.Security 验签模块（{}）。请尝试从资源管理器直接双击启动安装助手"
    "（避免继承异常的终端环境变量），或在管理员终端运行 sfc /scannow 修复系统组件后重试；未完成验签前已阻止安装。",
    "Failed to run Windows PowerShell's Microsoft.PowerShell.Security module ({}). Launch the installer directly "
    "from File Explorer (to avoid inherited terminal environment conflicts) or run 'sfc /scannow' as "
    "Administrator. Installation remains blocked until verification succeeds."};
constexpr Text k_empty_status{"无返回状态", "empty status"};
constexpr Text k_bad_signature{"数字签名无效（{}）", "Invalid digital signature ({})"};
constexpr Text k_bad_signature_hint{
    "安装包可能已损坏或被篡改。请勿安装来源不明的安装包，或重新从官方源下载。",
    "The package may be corrupted or tampered with. Do not install untrusted files—re-download from the official "
    "CDN."};

constexpr std::size_t k_detail_chars = 220;
constexpr std::string_view k_valid = "Valid";

std::string_view in(const Text& text, bool english) { return english ? text.en : text.zh; }

// The detail on one line: the words of the text joined by single blanks.
std::string one_line(std::string_view text) {
  std::string joined;
  // Stays true from the first word on, so it really tells whether anything has been written yet;
  // this keeps leading white space from becoming a blank.
  bool in_word = false;
  bool pending_blank = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Unit unit = decode_utf8_at(text, pos);
    // Bytes that do not decode count as part of a word and are copied unchanged.
    const bool blank = unit.valid && is_unicode_white_space(unit.code_point);
    if (blank) {
      pending_blank = in_word;
    } else {
      // The blank is written only once another word follows, which drops trailing white space: two
      // blanks, a, a line break, b and a final blank come out as "a b".
      if (pending_blank) joined += ' ';
      pending_blank = false;
      in_word = true;
      joined.append(text.substr(pos, unit.length));
    }
    pos += unit.length;
  }
  return joined;
}

// A member that may be missing; `nullable` members may also be null.
bool read_text_member(const nlohmann::json& object, const char* name, bool nullable, std::string& out) {
  const auto it = object.find(name);
  // Success here leaves out untouched, so the caller must pass in a text that already holds the
  // default, as the fresh SigInfo does.
  if (it == object.end() || (nullable && it->is_null())) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::string authenticode_script(const std::filesystem::path& package) {
  // Stop makes a failed import or signature read end the script instead of running on to the JSON
  // step. The [string] casts are needed: ConvertTo-Json would otherwise print the Status
  // enumeration as a number, and a package without a signer would give null texts. The doubled
  // braces are fmt's escape for single ones.
  return fmt::format(
      "$ErrorActionPreference = 'Stop'; Import-Module Microsoft.PowerShell.Security -ErrorAction Stop; "
      "$s = Get-AuthenticodeSignature -LiteralPath {}; [pscustomobject]@{{ Status = [string]$s.Status; "
      "Subject = [string]$s.SignerCertificate.Subject; Issuer = [string]$s.SignerCertificate.Issuer }} | "
      "ConvertTo-Json -Compress",
      quote_ps_single(from_utf8_lossy(package.string())));
}

std::optional<SigInfo> parse_sig_info(std::string_view output) {
  auto value = parse_json_document(output);
  if (!value || !value->is_object()) return std::nullopt;
  SigInfo info;
  if (!read_text_member(*value, "Status", false, info.status) ||
      !read_text_member(*value, "Subject", true, info.subject) ||
      !read_text_member(*value, "Issuer", true, info.issuer)) {
    return std::nullopt;
  }
  return info;
}

Result<SigInfo> check_authenticode(const std::filesystem::path& package, bool english) {
  auto output = QN_TRY(run_powershell(authenticode_script(package)));

  const std::string out = std::string(trim_ws(from_utf8_lossy(output.stdout_bytes)));
  const std::string err = std::string(trim_ws(from_utf8_lossy(output.stderr_bytes)));
  // The error stream explains a failure better when it has text; otherwise whatever was printed is
  // shown, such as output that is not the expected JSON.
  const std::string& detail = err.empty() ? out : err;
  if (output.status != 0) return std::unexpected(verify_component_error(detail, english));

  auto info = parse_sig_info(out);
  if (!info) return std::unexpected(verify_component_error(detail, english));
  const std::string status(trim_ws(info->status));
  // An empty status says nothing about the signature, so it counts as a failed check: the output
  // {} parses, leaves status empty and ends here, not as BAD_SIGNATURE.
  if (status.empty()) return std::unexpected(verify_component_error(detail, english));
  if (status != k_valid) {
    return std::unexpected(CmdError{"BAD_SIGNATURE", fmt::format(fmt::runtime(in(k_bad_signature, english)), status),
                                    std::string(in(k_bad_signature_hint, english))});
  }
  return std::move(*info);
}

CmdError verify_component_error(std::string_view detail, bool english) {
  // White space is collapsed before the cut, so the limit is spent on words and not on the padding
  // and line breaks of PowerShell's error layout.
  std::string shortened(utf8_prefix(one_line(from_utf8_lossy(detail)), k_detail_chars));
  if (shortened.empty()) shortened = std::string(in(k_empty_status, english));
  return CmdError{"VERIFY_COMPONENT_ERROR", std::string(in(k_component_message, english)),
                  fmt::format(fmt::runtime(in(k_component_hint, english)), shortened)};
}

}  // namespace qn::install
