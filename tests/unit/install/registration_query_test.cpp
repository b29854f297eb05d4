#include "install/registration_query.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "install_fixture.hpp"

namespace qn {
namespace {

const CmdError k_unknown{"REGISTRATION_UNKNOWN", "Could not read the local installation status",
                         "Check Windows deployment components in Diagnostics."};

TEST(RegistrationQueryScript, IsTheQueryWithBothNamesQuotedSingly) {
  const std::pair<std::pair<std::string_view, std::string_view>, std::string> cases[] = {
      {{"Ostrel.Pavik", "Ostrel.Pavik_7h3mwtk5r9fe1"},
       "\n"
       "        $ErrorActionPreference = 'Stop'\n"
       "        $pkg = Get-AppxPackage -Name 'Ostrel.Pavik' | Where-Object { $_.PackageFamilyName -eq "
       "'Ostrel.Pavik_7h3mwtk5r9fe1' } | Sort-Object { [version]$_.Version } -Descending | Select-Object -First 1\n"
       "        if ($pkg) { Write-Output $pkg.PackageFullName } else { Write-Output 'ABSENT' }\n"
       "    "},
      {{"O'Brien", "It\u2019s_x"},
       "\n"
       "        $ErrorActionPreference = 'Stop'\n"
       "        $pkg = Get-AppxPackage -Name 'O''Brien' | Where-Object { $_.PackageFamilyName -eq "
       "'It\u2019\u2019s_x' } | Sort-Object { [version]$_.Version } -Descending | Select-Object -First 1\n"
       "        if ($pkg) { Write-Output $pkg.PackageFullName } else { Write-Output 'ABSENT' }\n"
       "    "},
  };
  for (const auto& [names, script] : cases) EXPECT_EQ(install::registration_query_script(names.first, names.second), script);
}

class RegistrationQuery : public test::InstallTest {};

TEST_F(RegistrationQuery, AFreshAccountHasNoRegistration) {
  auto registered = install::query_registration();
  ASSERT_TRUE(registered) << registered.error().hint;
  EXPECT_EQ(*registered, std::nullopt);
  EXPECT_EQ(calls(), (std::vector<std::string>{"query-registration"}));
  EXPECT_EQ(journal()[0]["script"], install::registration_query_script("Ostrel.Pavik", "Ostrel.Pavik_7h3mwtk5r9fe1"));
}

TEST_F(RegistrationQuery, GivesTheNewestRegisteredVersion) {
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.9.0_x64__7h3mwtk5r9fe1"});
  EXPECT_EQ(install::query_registration().value(), "1.2.9.0");
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.10.0_x64__7h3mwtk5r9fe1"});
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_arm64__7h3mwtk5r9fe1"});
  EXPECT_EQ(install::query_registration().value(), "1.2.10.0");
}

TEST_F(RegistrationQuery, AnotherAccountsRegistrationIsNotThisOne) {
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1", "someone-else"});
  auto registered = install::query_registration();
  ASSERT_TRUE(registered);
  EXPECT_EQ(*registered, std::nullopt);
}

TEST_F(RegistrationQuery, AFullNameOfAnotherPublisherIsUnknown) {
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  m_.winsim({"put", "packages.json", "/users/user/2/full_name", "\"Ostrel.Pavik_1.2.3.4_x64__8wekyb3d8bbwe\""});
  EXPECT_EQ(install::query_registration(), std::unexpected(k_unknown));
}

TEST_F(RegistrationQuery, AFailingOrMissingPowerShellIsUnknown) {
  m_.winsim({"fail", "query-registration", "1", "Get-AppxPackage : The service cannot be started", "0x80070422"});
  EXPECT_EQ(install::query_registration(), std::unexpected(k_unknown));
  EXPECT_TRUE(install::query_registration()) << "the failure was for one call";

  std::filesystem::remove(m_.root() / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe");
  ::setenv("PATH", "/usr/bin:/bin", 1);
  EXPECT_EQ(install::query_registration(), std::unexpected(k_unknown)) << "the runner's own error is dropped";
}

TEST_F(RegistrationQuery, TextsFollowTheLanguage) {
  store_ui_language(false);
  m_.winsim({"fail", "query-registration", "1"});
  auto error = install::query_registration();
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().message, "暂时无法读取本机安装状态");
  EXPECT_EQ(error.error().hint, "请在安装诊断中检查 Windows 部署组件。");
}

}  // namespace
}  // namespace qn
