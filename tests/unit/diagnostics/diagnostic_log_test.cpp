#include "diagnostics/diagnostic_log.hpp"

#include <fmt/format.h>

#include "diagnostics_fixture.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

const std::string k_header =
    "===== Diagnostic Summary (PII Redacted) =====\n"
    "Installer : v1.9.1 (arch=x86_64, admin=false, cross_account=false, lang=en)\n"
    "OS        : Windows 11 23H2 (Build 22631)\n"
    "AppX      : AppXSvc=Enabled(3), ClipSVC=Enabled(3), GPO=None, Unlock=Some(1)\n"
    "=============================================\n";

class LogView : public test::DiagnosticsTest {
 protected:
  void write_log_file(const std::string& text) const {
    fs::create_directories(data_dir());
    test::write_file(data_dir() / "installer.log", text);
  }
  std::string body(std::optional<bool> current_only) {
    auto text = diagnostics::get_last_log_body(app_, current_only);
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
  }
};

TEST_F(LogView, TheHistoryComesFromTheFileAndTheSessionFromMemory) {
  log_->text = "[   0.0s] [app] session line\n";
  write_log_file("[   0.0s] [app] earlier line\n");
  EXPECT_EQ(body(std::nullopt), k_header + "[   0.0s] [app] earlier line\n");
  EXPECT_EQ(body(false), k_header + "[   0.0s] [app] earlier line\n");
  EXPECT_EQ(body(true), k_header + "[   0.0s] [app] session line\n");

  write_log_file(" \n\t\n");
  EXPECT_EQ(body(std::nullopt), k_header + "[   0.0s] [app] session line\n") << "a blank file falls back";
}

TEST_F(LogView, AnEmptyLogGivesTheHeaderOnlyForTheSession) {
  EXPECT_EQ(body(true), k_header);
  EXPECT_EQ(body(std::nullopt), "");
  write_log_file("");
  log_->text = "  \n";
  EXPECT_EQ(body(false), "");
}

TEST_F(LogView, OnlyTheLastTwoHundredThousandBytesFromALineStartAreShown) {
  std::string log;
  for (int i = 0; log.size() < 1'000'000; ++i) log += fmt::format("[{:7}.0s] [download] line {}\n", i, i);
  write_log_file(log);
  const std::string shown = body(std::nullopt).substr(k_header.size());
  EXPECT_LE(shown.size(), 200'000u);
  EXPECT_GT(shown.size(), 199'900u);
  EXPECT_TRUE(log.ends_with(shown));
  EXPECT_EQ(log[log.size() - shown.size() - 1], '\n') << "it starts at a line start";
}

TEST_F(LogView, TheUsersFoldersAreReplacedByTheirNames) {
  const std::string profile = (m_.root() / "Users" / "user").string();
  write_log_file("[   0.1s] [install] copied " + profile + "/Documents/Quillon-x64.msix\n"
                 "[   0.2s] [download] saved to " + data_dir().string() + "/Quillon-x64.part\n");
  const std::string text = body(std::nullopt);
  EXPECT_EQ(text, k_header + "[   0.1s] [install] copied %USERPROFILE%/Documents/Quillon-x64.msix\n"
                             "[   0.2s] [download] saved to %LOCALAPPDATA%/org.vemnu.quillon-installer/Quillon-x64.part\n");
  EXPECT_EQ(text.find(profile), std::string::npos);
}

TEST_F(LogView, TheHeaderShowsTheServicesAndPolicyValuesAsTheyAre) {
  m_.winsim({"service-delete", "ClipSVC"});
  m_.winsim({"service-set", "AppXSvc", "disabled"});
  m_.winsim({"reg-set", "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Appx", "AllowAllTrustedApps", "REG_DWORD", "0"});
  m_.winsim({"reg-delete", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\AppModelUnlock", "AllowAllTrustedApps"});
  m_.set_fact("cpu", "arm64");
  ::setenv("QNSIM_ELEVATED", "1", 1);
  store_ui_language(false);
  const std::string header = diagnostics::diagnostic_summary_header(app_);
  EXPECT_NE(header.find("Installer : v1.9.1 (arch=aarch64, admin=true, cross_account=false, lang=zh)\n"), std::string::npos)
      << header;
  EXPECT_NE(header.find("AppX      : AppXSvc=Disabled, ClipSVC=Missing, GPO=Some(0), Unlock=None\n"), std::string::npos)
      << header;
}

}  // namespace
}  // namespace qn
