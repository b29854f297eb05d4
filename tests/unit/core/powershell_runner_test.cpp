#include "core/powershell_runner.hpp"

#include <stdlib.h>

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/process_error_detail.hpp"
#include "core/ps_quote.hpp"
#include "core/ui_language.hpp"
#include "support/saved_process_state.hpp"
#include "support/sim_machine.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_not_found_hint = "Ensure Windows PowerShell 5.1 is available: No such file or directory (os error 2)";

std::vector<nlohmann::json> journal(const fs::path& machine) {
  std::vector<nlohmann::json> entries;
  std::istringstream lines(test::read_file(machine / "journal.jsonl"));
  for (std::string line; std::getline(lines, line);) entries.push_back(nlohmann::json::parse(line));
  return entries;
}

fs::path stand_in_path(const test::SimMachine& m) {
  return m.root() / "Windows" / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe";
}

std::string resolve_path_script(const std::string& quoted) {
  return "Write-Output (Resolve-Path -LiteralPath " + quoted + ").Path";
}

// A PATH that holds no powershell.exe, so that a fallback to the bare name has nothing to find.
void use_plain_path() { ::setenv("PATH", "/usr/bin:/bin", 1); }

class PowerShellRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ui_language(true);
    m_.enter();
  }
  // Tests here move into folders and change the search path and SystemRoot.
  const test::SavedProcessState saved_{{"PATH", "SystemRoot", "PSModulePath", "PSMODULEPATH"}};
  test::SimMachine m_;
};

// The names hold what ends, expands or globs a PowerShell string in either quoting form.
TEST_F(PowerShellRunner, QuotedPathsComeBackExactly) {
  test::TempDir dir;
  const std::string names[] = {
      "a\"b$c`d[1]\u2019e\u201Df",
      "it's \u2018odd\u2019 \u201Aq\u201B",
      "$(Remove-Item x) *?\u201C\u201E ; & | #",
      "\u4E2D\u6587 \u00E9",
  };
  for (const auto& name : names) {
    const fs::path folder = dir / name;
    ASSERT_TRUE(fs::create_directory(folder)) << name;
    for (const auto& quoted : {quote_ps_string(folder.string()), quote_ps_single(folder.string())}) {
      auto printed = run_powershell_text(resolve_path_script(quoted));
      ASSERT_TRUE(printed) << printed.error().hint;
      EXPECT_EQ(*printed, folder.string()) << quoted;
    }
  }
}

TEST_F(PowerShellRunner, StartsTheSystemCopyWithTheFixedArgumentsAndNoModulePath) {
  ::setenv("PSModulePath", "/home/someone/modules", 1);
  ::setenv("PSMODULEPATH", "/home/someone/other", 1);
  const std::string script = resolve_path_script(quote_ps_string(m_.root().string()));
  ASSERT_TRUE(run_powershell(script));

  auto entries = journal(m_.root());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["path"], stand_in_path(m_).string());
  EXPECT_EQ(entries[0]["argv"], nlohmann::json::array({"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                                       "-Command", script}));
  EXPECT_EQ(entries[0]["ps_module_path_inherited"], false);
  EXPECT_EQ(entries[0]["script"], script);
  EXPECT_EQ(entries[0]["script_kind"], "resolve-literal-path");
}

TEST_F(PowerShellRunner, PowershellPathIsTheCopyBelowSystemRoot) {
  EXPECT_EQ(powershell_path(), stand_in_path(m_));
}

TEST_F(PowerShellRunner, AnUnusableSystemCopyFallsBackToTheBareNameAndFailsWhenItIsNowhere) {
  const fs::path exe = stand_in_path(m_);
  const fs::path aside = m_.root() / "powershell.real";
  fs::rename(exe, aside);
  use_plain_path();
  const std::pair<std::string, std::function<void()>> cases[] = {
      {"missing", [] {}},
      {"a folder", [&] { fs::create_directory(exe); }},
      {"a link to a working copy", [&] { fs::create_symlink(aside, exe); }},
  };
  for (const auto& [what, make] : cases) {
    fs::remove(exe);
    make();
    EXPECT_EQ(powershell_path(), fs::path("powershell.exe")) << what;
    auto output = run_powershell("Write-Output 1");
    ASSERT_FALSE(output) << what;
    EXPECT_EQ(output.error(), (CmdError{"PS_FAILED", "Unable to invoke Windows PowerShell", std::string(k_not_found_hint)}))
        << what;
  }
  EXPECT_TRUE(journal(m_.root()).empty());
}

TEST_F(PowerShellRunner, WithoutSystemRootTheBareNameIsFoundOnAnAbsolutePathEntryOnly) {
  ::unsetenv("SystemRoot");
  EXPECT_EQ(powershell_path(), fs::path("powershell.exe"));
  test::TempDir dir;
  for (const char* folder : {"relative", "absolute"}) {
    fs::create_directory(dir / folder);
    fs::copy_file(stand_in_path(m_), dir / folder / "powershell.exe");
  }
  fs::copy_file(stand_in_path(m_), dir / "powershell.exe");
  fs::current_path(dir.path());
  const std::string script = resolve_path_script(quote_ps_string(dir.path().string()));

  ::setenv("PATH", "relative:.::/usr/bin", 1);
  auto refused = run_powershell(script);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().hint, k_not_found_hint);

  ::setenv("PATH", ("relative:.:" + (dir / "absolute").string()).c_str(), 1);
  auto printed = run_powershell_text(script);
  ASSERT_TRUE(printed) << printed.error().hint;
  EXPECT_EQ(*printed, dir.path().string());
  auto entries = journal(m_.root());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["path"], (dir / "absolute" / "powershell.exe").string());
}

TEST_F(PowerShellRunner, AChildThatCannotStartIsPsFailedWithTheSystemText) {
  fs::permissions(stand_in_path(m_), fs::perms::owner_read | fs::perms::owner_write);
  auto output = run_powershell("Write-Output 1");
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().code, "PS_FAILED");
  EXPECT_EQ(output.error().hint, "Ensure Windows PowerShell 5.1 is available: Permission denied (os error 13)");
}

TEST_F(PowerShellRunner, AScriptWithANulIsRefusedRatherThanCutShort) {
  auto output = run_powershell(std::string("Write-Output 1\0; Remove-Item x", 30));
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().code, "PS_FAILED");
  EXPECT_TRUE(journal(m_.root()).empty());
}

TEST_F(PowerShellRunner, AnUnknownScriptFailsLoudlyAndIsStillAResult) {
  auto output = run_powershell("Get-Something -Unknown");
  ASSERT_TRUE(output);
  EXPECT_NE(output->status, 0);
  EXPECT_NE(output->stderr_bytes.find("winsim powershell.exe: does not know this script"), std::string::npos)
      << output->stderr_bytes;
  auto text = run_powershell_text("Get-Something -Unknown");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "");
}

// Resolve-Path of a missing path writes only to standard error and exits with 1.
TEST_F(PowerShellRunner, AFailingScriptGivesItsOutputAndAnEmptyText) {
  std::string missing = "/nonexistent/";
  for (int i = 0; i < 150; ++i) missing += "\u00E9";
  const std::string script = resolve_path_script(quote_ps_string(missing));

  auto output = run_powershell(script);
  ASSERT_TRUE(output);
  EXPECT_EQ(output->status, 1);
  EXPECT_EQ(output->stdout_bytes, "");
  const std::string full = "Resolve-Path : Cannot find path '" + missing + "' because it does not exist.";
  EXPECT_EQ(output->stderr_bytes, full + "\r\n");

  // 46 + 150 + 28 characters: the detail keeps the first 200 of them.
  const std::string detail = process_error_detail(*output, 200);
  EXPECT_EQ(detail, "Resolve-Path : Cannot find path '" + missing + "' be");

  auto text = run_powershell_text(script);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "");
}

TEST_F(PowerShellRunner, PsFailedSpeaksChineseToo) {
  store_ui_language(false);
  ::unsetenv("SystemRoot");
  use_plain_path();
  auto output = run_powershell("Write-Output 1");
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().message, "无法调用 Windows PowerShell");
  EXPECT_EQ(output.error().hint, "请确认 Windows PowerShell 5.1 可用：No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qn
