#include "powershell/registration_query_script.hpp"

#include <gtest/gtest.h>

#include "support/sim_machine.hpp"

namespace winsim::powershell {
namespace {

std::string script(const std::string& name, const std::string& family) {
  return "\n"
         "        $ErrorActionPreference = 'Stop'\n"
         "        $pkg = Get-AppxPackage -Name " + name + " | Where-Object { $_.PackageFamilyName -eq " + family +
         " } | Sort-Object { [version]$_.Version } -Descending | Select-Object -First 1\n"
         "        if ($pkg) { Write-Output $pkg.PackageFullName } else { Write-Output 'ABSENT' }\n"
         "    ";
}

const std::string k_query = script("'Ostrel.Pavik'", "'Ostrel.Pavik_7h3mwtk5r9fe1'");

class RegistrationQueryScript : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("QNSIM_ROOT", m_.root().c_str(), 1); }
  ScriptReply run(const std::string& text) { return query_registration(ScriptCall{m_.root(), text}); }
  qn::test::SimMachine m_;
};

TEST_F(RegistrationQueryScript, PrintsTheNewestFullNameOfTheFamilyOrAbsent) {
  EXPECT_EQ(run(k_query).out, "ABSENT\r\n");
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.9.0_x64__7h3mwtk5r9fe1"});
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.10.0_arm64__7h3mwtk5r9fe1"});
  m_.winsim({"appx-register", "Ostrel.Pavik_9.0.0.0_x64__otherpublisher"});
  auto reply = run(k_query);
  EXPECT_EQ(reply.exit_code, 0);
  EXPECT_EQ(reply.out, "Ostrel.Pavik_1.2.10.0_arm64__7h3mwtk5r9fe1\r\n");
  EXPECT_EQ(run(script("'ostrel.*'", "'OSTREL.PAVIK_7H3MWTK5R9FE1'")).out, "Ostrel.Pavik_1.2.10.0_arm64__7h3mwtk5r9fe1\r\n")
      << "-Name takes wildcards and -eq ignores case";
}

TEST_F(RegistrationQueryScript, ReadsTheCurrentUsersPackagesOnly) {
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1", "other"});
  EXPECT_EQ(run(k_query).out, "ABSENT\r\n");
  ::setenv("QNSIM_USER", "other", 1);
  EXPECT_EQ(run(k_query).out, "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1\r\n");
  ::unsetenv("QNSIM_USER");
}

TEST_F(RegistrationQueryScript, AVersionThatIsNoSystemVersionFailsTheSort) {
  m_.winsim({"appx-register", "Ostrel.Pavik_1.x_x64__7h3mwtk5r9fe1"});
  auto reply = run(k_query);
  EXPECT_EQ(reply.exit_code, 1);
  EXPECT_NE(reply.err.find("Cannot convert value \"1.x\" to type \"System.Version\""), std::string::npos);
}

TEST_F(RegistrationQueryScript, RefusesAnotherForm) {
  for (const std::string& text : {script("Ostrel.Pavik", "'F'"), script("'a'", "\"$x\""), k_query.substr(1),
                                  k_query + "\n"}) {
    auto reply = run(text);
    EXPECT_EQ(reply.exit_code, 1);
    EXPECT_NE(reply.err.find("looks like query-registration"), std::string::npos) << reply.err;
  }
}

}  // namespace
}  // namespace winsim::powershell
