#include "install/elevation.hpp"

#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "install/windows_command_line.hpp"
#include "install_fixture.hpp"
#include "support/temp_dir.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

TEST(ElevationScript, QuotesTheProgramAndTheArgumentLineSingly) {
  struct Case {
    std::string program;
    std::string line;
    std::string script;
  };
  const Case cases[] = {
      {R"(C:\Program Files\Quillon\quillon-installer.exe)", R"("--resume=install" "--pkg-dir=C:\My Cache\\")",
       R"(try { Start-Process -FilePath 'C:\Program Files\Quillon\quillon-installer.exe' -ArgumentList '"--resume=install" "--pkg-dir=C:\My Cache\\"' -Verb RunAs -ErrorAction Stop; exit 0 } catch { exit 1223 })"},
      {R"(C:\Users\O'Brien\quillon-installer.exe)", R"("--data-dir=C:\Users\O'Brien")",
       R"(try { Start-Process -FilePath 'C:\Users\O''Brien\quillon-installer.exe' -ArgumentList '"--data-dir=C:\Users\O''Brien"' -Verb RunAs -ErrorAction Stop; exit 0 } catch { exit 1223 })"},
      {"C:\\Users\\Ann\u2019s PC\\q.exe", "\"$env:X `n \u2018a\u2019\"",
       "try { Start-Process -FilePath 'C:\\Users\\Ann\u2019\u2019s PC\\q.exe' -ArgumentList '\"$env:X `n "
       "\u2018\u2018a\u2019\u2019\"' -Verb RunAs -ErrorAction Stop; exit 0 } catch { exit 1223 }"},
      {"/opt/q", "", "try { Start-Process -FilePath '/opt/q' -ArgumentList '' -Verb RunAs -ErrorAction Stop; exit 0 } "
                     "catch { exit 1223 }"},
  };
  for (const auto& c : cases) EXPECT_EQ(install::elevation_script(c.program, c.line), c.script) << c.program;
}

class Elevation : public test::InstallTest {
 protected:
  // A harmless stand-in for the assistant: writes QNSIM_ELEVATED and its arguments, each
  // ended by a NUL, to the file named by its $0, in one rename.
  Args recorder_args(const Args& args) const {
    Args all{"-c", R"(printf '%s\0' "$QNSIM_ELEVATED" "$@" > "$0.tmp" && mv "$0.tmp" "$0")", output_.string()};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }

  std::optional<std::string> wait_for_output() const {
    for (int i = 0; i < 500; ++i) {
      if (fs::exists(output_)) return test::read_file(output_);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  nlohmann::json last_prompt() const {
    for (const auto& entry : journal()) {
      if (entry["program"] == "uac-elevate") return entry;
    }
    return nullptr;
  }

  test::TempDir dir_;
  fs::path output_ = dir_.path() / "elevated copy's argv";
};

TEST_F(Elevation, AnAcceptedPromptStartsTheProgramElevatedWithTheExactArguments) {
  const Args args{"--resume=install",
                  "--pkg-dir=/tmp/My Quillon Cache/",
                  R"(--data-dir=C:\Users\Ann Lee\AppData\Local\)",
                  R"(--local-msix=D:\a "quoted" name\x.msix)",
                  R"(back\\"slashes\\)",
                  "",
                  "it's \u2019typographic\u2019",
                  "tab\tand  two blanks",
                  "$env:LOCALAPPDATA `n *?[]"};
  ASSERT_TRUE(install::detail::relaunch_program_elevated("/bin/sh", recorder_args(args)));

  auto written = wait_for_output();
  ASSERT_TRUE(written) << "the elevated copy never ran";
  std::string expected = std::string("1") + '\0';
  for (const auto& arg : args) expected += arg + '\0';
  EXPECT_EQ(*written, expected) << "QNSIM_ELEVATED first, then every argument as it was given";

  const auto prompt = last_prompt();
  EXPECT_EQ(prompt["file_path"], "/bin/sh");
  EXPECT_EQ(prompt["argv"], nlohmann::json(recorder_args(args)));
  EXPECT_EQ(prompt["argument_line"], install::build_argument_line(recorder_args(args)));
  EXPECT_EQ(prompt["consent"], "accept");
  EXPECT_EQ(prompt["started"], true);
  EXPECT_EQ(journal().front()["script"], install::elevation_script("/bin/sh", install::build_argument_line(recorder_args(args))));
  EXPECT_EQ(calls(), (std::vector<std::string>{"start-elevated", "uac-elevate"}));
}

TEST_F(Elevation, ADeclinedPromptIsUacCancelledInEitherLanguage) {
  m_.set_fact("uac_consent", "decline");
  auto refused = install::detail::relaunch_program_elevated("/bin/sh", recorder_args({"--resume=uninstall"}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            (CmdError{"UAC_CANCELLED", "Administrator permission was not granted",
                      "The UAC prompt was cancelled or denied. Click Retry to try again, or contact your IT "
                      "administrator if your account lacks admin rights."}));
  store_ui_language(false);
  EXPECT_EQ(install::detail::relaunch_program_elevated("/bin/sh", recorder_args({"--resume=uninstall"})).error(),
            (CmdError{"UAC_CANCELLED", "未获得管理员权限",
                      "系统权限确认窗口被取消或拒绝。点击「重试」可再次请求；如果你的账号不是管理员，请联系电脑管理员。"}));

  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(output_)) << "nothing was started";
  EXPECT_EQ(last_prompt()["started"], false);
  EXPECT_EQ(last_prompt()["error"], "This command cannot be run due to the error: The operation was canceled by the user.");
}

TEST_F(Elevation, AProgramThatCannotStartIsReportedAsTheScriptReportsIt) {
  auto refused = install::detail::relaunch_program_elevated(dir_.path() / "missing.exe", {"--resume=install"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "UAC_CANCELLED") << "the script's catch turns every start failure into 1223";
  EXPECT_NE(last_prompt()["error"].get<std::string>().find("No such file or directory"), std::string::npos);
}

TEST_F(Elevation, AnyOtherExitCodeIsElevateFailedWithTheErrorDetail) {
  m_.winsim({"fail", "start-elevated", "1", "Start-Process : broken"});
  auto failed = install::detail::relaunch_program_elevated("/bin/sh", {"--resume=install"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (CmdError{"ELEVATE_FAILED", "Failed to request administrator privileges",
                                      "Start-Process : broken"}));

  m_.winsim({"fail", "start-elevated", "1", std::string(250, 'e')});
  store_ui_language(false);
  failed = install::detail::relaunch_program_elevated("/bin/sh", {"--resume=install"});
  EXPECT_EQ(failed.error(), (CmdError{"ELEVATE_FAILED", "请求管理员权限失败", std::string(200, 'e')}));
}

TEST_F(Elevation, APowerShellThatCannotStartIsPsFailed) {
  fs::remove(m_.root() / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe");
  ::setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(install::relaunch_elevated({"--resume=install"}).error().code, "PS_FAILED");
}

// Refused here, so that the test program is never started again as its own elevated copy.
TEST_F(Elevation, TheAssistantAsksToStartItsOwnExecutable) {
  m_.set_fact("uac_consent", "decline");
  EXPECT_EQ(install::relaunch_elevated({"--resume=install"}).error().code, "UAC_CANCELLED");
  EXPECT_EQ(last_prompt()["file_path"], fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(last_prompt()["argv"], nlohmann::json({"--resume=install"}));
}

}  // namespace
}  // namespace qn
