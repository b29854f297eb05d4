#include "install/provisioned_packages.hpp"

#include <stdlib.h>

#include "core/ui_language.hpp"
#include "install/deployment_errors.hpp"
#include "install_fixture.hpp"

namespace qn {
namespace {

TEST(ProvisioningScripts, AreTheFixedQueryAndAQuotedAddition) {
  EXPECT_EQ(install::k_query_provisioned_script,
            "$ErrorActionPreference='Stop'\n"
            "        $packages = @(Get-AppxProvisionedPackage -Online | Where-Object { $_.PackageName -like "
            "'Ostrel.Pavik_*_7h3mwtk5r9fe1' })\n"
            "        if (!$packages.Count) { Write-Output 'ABSENT' }\n"
            "        else { foreach ($pkg in $packages) { Write-Output ([string]$pkg.Version) } }");
  EXPECT_EQ(install::add_provisioned_script("C:\\ProgramData\\quillon-stage-a$b[1]\\Quillon.msix", "C:\\x\u201d.xml"),
            "Add-AppxProvisionedPackage -Online -PackagePath \"C:\\ProgramData\\quillon-stage-a`$b`[1`]\\Quillon.msix\" "
            "-LicensePath \"C:\\x`\u201d.xml\" -ErrorAction Stop");
}

TEST(ReadProvisionedOutput, TakesTheHighestVersionAndRefusesAnythingElse) {
  store_ui_language(true);
  const CmdError check{"PROVISION_CHECK", "Cannot query provisioning",
                       "The package was kept. Check Windows deployment components."};
  const auto run = [](int status, std::string out) { return ProcessOutput{.status = status, .stdout_bytes = out, .stderr_bytes = ""}; };
  struct Case {
    ProcessOutput output;
    Result<std::optional<std::string>> result;
  };
  const Case cases[] = {
      {run(0, "ABSENT\r\n"), std::optional<std::string>{}},
      {run(0, "1.2.0.0\r\n1.10.0.0\r\n"), std::optional<std::string>("1.10.0.0")},
      {run(0, "1.2.0.0\r\n\r\n1.10.0.0\r\n"), std::unexpected(check)},
      {run(0, "  \r\n"), std::unexpected(check)},
      {run(1, "1.2.0.0\r\n"), std::unexpected(check)},
      {run(0, "1.2\r\n"), std::unexpected(check)},
  };
  for (const Case& c : cases) EXPECT_EQ(install::read_provisioned_output(c.output), c.result) << c.output.stdout_bytes;
}

class ProvisionedVersions : public test::InstallTest {};

TEST_F(ProvisionedVersions, CompareAgainstTheHighestProvisionedVersion) {
  ::setenv("QNSIM_ELEVATED", "1", 1);
  EXPECT_EQ(install::compare_provisioned_version("1.2.0.0"), false);
  m_.winsim({"appx-provision", "Ostrel.Pavik_1.2.0.0_x64__7h3mwtk5r9fe1"});
  m_.winsim({"appx-provision", "Ostrel.Pavik_1.10.0.0_x64__7h3mwtk5r9fe1"});
  auto highest = install::query_provisioned_versions();
  ASSERT_TRUE(highest);
  EXPECT_EQ(*highest, std::optional<std::string>("1.10.0.0"));
  EXPECT_EQ(install::compare_provisioned_version("1.10.0.0"), true);
  EXPECT_EQ(install::compare_provisioned_version("2.0.0.0"), false);
  EXPECT_EQ(install::compare_provisioned_version("1.3.0.0"), std::unexpected(install::map_deploy_error(install::k_newer_version_installed)));
}

}  // namespace
}  // namespace qn
