/*
 * Checks signature verification through PowerShell from end to end. A script is built around the
 * quoted package path, its JSON output is parsed into status, subject and issuer, and the status
 * decides between a signer, a bad signature and a component failure. The first tests cover these
 * pieces alone; the fixture tests run the whole path against a simulated machine, or against a
 * shell script put in place of powershell.exe. The kinds of failure are kept apart: BAD_SIGNATURE
 * speaks of the package, VERIFY_COMPONENT_ERROR and PS_FAILED of the tools.
 */
#include "install/authenticode.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "install_fixture.hpp"
#include "support/signed_packages.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

// With the preference set to Stop, errors that PowerShell would otherwise report and step over end
// the script, so they show up as a failed run.
constexpr std::string_view k_script_head =
    "$ErrorActionPreference = 'Stop'; Import-Module Microsoft.PowerShell.Security -ErrorAction Stop; "
    "$s = Get-AuthenticodeSignature -LiteralPath ";
// The [string] casts turn a null into an empty string, so a package without a signer certificate
// yields empty names.
constexpr std::string_view k_script_tail =
    "; [pscustomobject]@{ Status = [string]$s.Status; Subject = [string]$s.SignerCertificate.Subject; "
    "Issuer = [string]$s.SignerCertificate.Issuer } | ConvertTo-Json -Compress";

// Rebuilds the full English hint around a detail, so the tests compare whole sentences and vary
// just the part in parentheses.
std::string component_hint(std::string_view detail) {
  return "Failed to run Windows PowerShell's Microsoft.PowerShell.Security module (" + std::string(detail) +
         "). Launch the installer directly from File Explorer (to avoid inherited terminal environment conflicts) or "
         "run 'sfc /scannow' as Administrator. Installation remains blocked until verification succeeds.";
}

TEST(AuthenticodeScript, QuotesThePathSinglyAsALiteralPath) {
  // PowerShell also accepts the curly quotes U+2018 to U+201B as single quotes, so they are
  // doubled like the ASCII one; left single, any of them could end the string early. The dollar
  // sign, backticks and brackets stay as they are, since single quotes stop expansion and
  // -LiteralPath takes no wildcards. A byte that is not UTF-8 becomes U+FFFD.
  const std::pair<fs::path, std::string_view> cases[] = {
      {"/pkgs/Quillon-x64.msix", "'/pkgs/Quillon-x64.msix'"},
      {"/pkgs/it's $HOME [1] `x`.msix", "'/pkgs/it''s $HOME [1] `x`.msix'"},
      {"/pkgs/\u2018a\u2019\u201a\u201b.msix", "'/pkgs/\u2018\u2018a\u2019\u2019\u201a\u201a\u201b\u201b.msix'"},
      {"/pkgs/bad\xff.msix", "'/pkgs/bad\uFFFD.msix'"},
  };
  for (const auto& [path, literal] : cases) {
    EXPECT_EQ(install::authenticode_script(path), std::string(k_script_head) + std::string(literal) + std::string(k_script_tail));
  }
}

TEST(ParseSigInfo, ReadsOneObjectWithTextOrNullNames) {
  // A field left out reads as empty, and so does a null Subject or Issuer, but a null Status
  // rejects the whole answer. Unknown keys and trailing white space are accepted; a second object,
  // stray text or a field of another type is not.
  const std::pair<std::string_view, std::optional<install::SigInfo>> cases[] = {
      {R"({"Status":"Valid","Subject":"CN=A","Issuer":"CN=B, O=C"})", install::SigInfo{"Valid", "CN=A", "CN=B, O=C"}},
      {R"({"Status":"NotSigned","Subject":null,"Issuer":null,"Extra":[1]})", install::SigInfo{"NotSigned", "", ""}},
      {R"({"Subject":"CN=A"})", install::SigInfo{"", "CN=A", ""}},
      {"{\"Status\":\"Valid\"}  \r\n", install::SigInfo{"Valid", "", ""}},
      {R"({"Status":"a\u003cb\u0027c"})", install::SigInfo{"a<b'c", "", ""}},
      {R"({"Status":null})", std::nullopt},
      {R"({"Status":1})", std::nullopt},
      {R"({"Status":"Valid","Issuer":true})", std::nullopt},
      {R"({"Status":"Valid"} {"Status":"Valid"})", std::nullopt},
      {R"({"Status":"Valid"}x)", std::nullopt},
      {R"(["Valid","CN=A","CN=B"])", std::nullopt},
      {"", std::nullopt},
      {"Valid", std::nullopt},
  };
  for (const auto& [text, info] : cases) EXPECT_EQ(install::parse_sig_info(text), info) << text;
}

TEST(VerifyComponentError, PutsTheDetailOnOneLineCutTo220Characters) {
  // Runs of white space, line ends and tabs included, shrink to one space and the ends are
  // trimmed.
  const CmdError error = install::verify_component_error("  Import-Module : boom\r\n  At line:1\tchar:5  ", true);
  EXPECT_EQ(error, (CmdError{"VERIFY_COMPONENT_ERROR", "System signature verification component failed to load",
                             component_hint("Import-Module : boom At line:1 char:5")}));

  // Each 0xE7 byte starts a sequence that is never completed, so each is replaced on its own.
  const std::string long_detail = std::string(200, 'a') + "\n" + std::string(30, '\xE7') /* not UTF-8 */ + " " +
                                  std::string(50, 'b');
  // 200 letters, one space for the newline and 19 replacements make 220 characters. The limit
  // counts characters, not bytes: the same text is 200 + 1 + 19 * 3 = 258 bytes. The other 11
  // replacements and all the b's are cut off.
  const std::string expected_detail = std::string(200, 'a') + " " + [] {
    std::string replaced;
    for (int i = 0; i < 19; ++i) replaced += "\uFFFD";
    return replaced;
  }();
  EXPECT_EQ(install::verify_component_error(long_detail, true).hint, component_hint(expected_detail));

  // A detail of nothing but white space counts as no detail and gets a fixed phrase instead of
  // empty parentheses.
  EXPECT_EQ(install::verify_component_error(" \n\t", true).hint, component_hint("empty status"));
  const CmdError chinese = install::verify_component_error("", false);
  EXPECT_EQ(chinese.message, "系统数字签名校验组件加载失败");
  EXPECT_EQ(chinese.hint,
            "未能调用 Windows PowerShell 的 Microsoft.PowerShell.Security 验签模块（无返回状态）。请尝试从资源管理器直接"
            "双击启动安装助手（避免继承异常的终端环境变量），或在管理员终端运行 sfc /scannow "
            "修复系统组件后重试；未完成验签前已阻止安装。");
}

class CheckAuthenticode : public test::InstallTest {
 protected:
  // Puts a shell script where the machine's powershell.exe is: a real child that answers as told.
  void replace_powershell(std::string_view body) const {
    const fs::path exe = m_.root() / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe";
    // Removing the old entry first means the script is written as a new file, not into something
    // the path might link to.
    fs::remove(exe);
    test::write_file(exe, "#!/bin/sh\n" + std::string(body) + "\n");
    // The execute permission is needed for the script to start as a child process.
    fs::permissions(exe, fs::perms::owner_all);
  }

  // The package lies beside the machine's root, not inside it. The initialiser reads m_, which
  // works because the base class is constructed before this member.
  fs::path package_ = m_.root().parent_path() / "pkgs" / "Quillon-x64.msix";
};

TEST_F(CheckAuthenticode, AValidPackageGivesItsSigner) {
  // The signer has to be trusted on this machine for its signature to come out as Valid.
  test::trust_signer(m_.root(), test::store_signer());
  world::MsixRecipe small = test::package_recipe();
  small.size = 0;
  test::build_package(package_, small, &test::store_signer());
  auto info = install::check_authenticode(package_, true);
  ASSERT_TRUE(info) << info.error().hint;
  EXPECT_EQ(*info, (install::SigInfo{"Valid", "CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8",
                            "CN=Simulated Store Signing Root, O=Microsoft Corporation, L=Redmond, S=Washington, C=US"}));
  ASSERT_EQ(calls(), (std::vector<std::string>{"authenticode-signature"}));
  // The journal holds the script as PowerShell received it, which ties the quoting tested above to
  // what is really run.
  EXPECT_EQ(journal()[0]["script"], install::authenticode_script(package_));
}

TEST_F(CheckAuthenticode, StatesOtherThanValidAreBadSignatures) {
  world::MsixRecipe small = test::package_recipe();
  small.size = 0;
  // The null signer leaves the package unsigned. The cmdlet still succeeds and reports NotSigned,
  // so this is a verdict on the package and not a component error.
  test::build_package(package_, small, nullptr);
  auto unsigned_package = install::check_authenticode(package_, true);
  EXPECT_EQ(unsigned_package,
            std::unexpected(CmdError{"BAD_SIGNATURE", "Invalid digital signature (NotSigned)",
                                     "The package may be corrupted or tampered with. Do not install untrusted "
                                     "files—re-download from the official CDN."}));
  auto chinese = install::check_authenticode(package_, false);
  ASSERT_FALSE(chinese);
  EXPECT_EQ(chinese.error().message, "数字签名无效（NotSigned）");
  EXPECT_EQ(chinese.error().hint, "安装包可能已损坏或被篡改。请勿安装来源不明的安装包，或重新从官方源下载。");
}

TEST_F(CheckAuthenticode, TheStatusIsTrimmedAndComparedExactly) {
  // The shell's printf turns each doubled backslash into one, so the status holds the JSON escapes
  // for CR and LF, while the final \r\n becomes a real line end. The parsed status is " Valid"
  // plus CR LF, and it passes once trimmed.
  replace_powershell(R"(printf '{"Status":" Valid\\r\\n","Subject":"CN=S"}\r\n')");
  auto trimmed = install::check_authenticode(package_, true);
  ASSERT_TRUE(trimmed) << trimmed.error().hint;
  EXPECT_EQ(trimmed->subject, "CN=S");

  // Trimming is the sole leniency: a difference in case is a bad signature, and the message shows
  // the status as it was received.
  replace_powershell(R"(printf '{"Status":"valid"}')");
  auto lower = install::check_authenticode(package_, true);
  ASSERT_FALSE(lower);
  EXPECT_EQ(lower.error().message, "Invalid digital signature (valid)");
}

TEST_F(CheckAuthenticode, AScriptThatFailsOrSaysNothingUsableIsAComponentError) {
  // The detail is what the error must quote, and an empty one marks a row that must succeed. A
  // blank status quotes the whole output. When a run fails, stderr is quoted in preference to
  // stdout, and stdout serves when stderr is empty.
  const struct {
    std::string_view body;
    std::string detail;
  } cases[] = {
      {"exit 0", "empty status"},
      {R"(printf '{"Status":"  "}')", R"({"Status":"  "})"},
      {R"(printf 'not json'; exit 0)", "not json"},
      {R"(printf 'partial output'; exit 3)", "partial output"},
      {R"(printf 'out'; printf 'Import-Module : The specified module was not loaded.\r\n  + CategoryInfo : x\r\n' >&2; exit 1)",
       "Import-Module : The specified module was not loaded. + CategoryInfo : x"},
      {R"(printf '{"Status":"Valid"}'; printf 'warning only' >&2; exit 0)", ""},  // stderr does not fail a run
  };
  for (const auto& c : cases) {
    replace_powershell(c.body);
    auto checked = install::check_authenticode(package_, true);
    if (c.detail.empty()) {
      EXPECT_TRUE(checked) << c.body;
      continue;
    }
    // The expected error is built by the function tested above, so this checks which text was
    // chosen and not how it is worded.
    EXPECT_EQ(checked, std::unexpected(install::verify_component_error(c.detail, true))) << c.body;
  }
}

TEST_F(CheckAuthenticode, AMissingPackageIsTheCmdletsFailureOnOneLine) {
  // No package has been built in this test, so the path points at nothing.
  auto checked = install::check_authenticode(package_, true);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().code, "VERIFY_COMPONENT_ERROR");
  // The opening parenthesis shows that the detail begins with the cmdlet's own message, and the
  // single space before "+ CategoryInfo" that its lines were joined.
  EXPECT_NE(checked.error().hint.find("(Get-AuthenticodeSignature : Cannot find path '" + package_.string() +
                                      "' because it does not exist. + CategoryInfo"),
            std::string::npos)
      << checked.error().hint;
}

TEST_F(CheckAuthenticode, APowerShellThatCannotStartIsTheRunnersError) {
  // Both ways of finding PowerShell are closed: its usual place here and PATH below. No child
  // runs, so there is no output to quote and the code differs from a component error.
  fs::remove(m_.root() / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe");
  ::setenv("PATH", "/usr/bin:/bin", 1);
  auto checked = install::check_authenticode(package_, true);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().code, "PS_FAILED");
}

}  // namespace
}  // namespace qn
