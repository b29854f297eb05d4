// The stand-in's provisioning scripts, driven through the real powershell.exe stand-in.
#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/powershell_runner.hpp"
#include "install/provisioned_packages.hpp"
#include "support/sim_machine.hpp"
#include "support/signed_packages.hpp"

namespace qn {
namespace {

TEST(ProvisioningStandIn, ProvisionsAValidPackageOnlyForAnAdministratorAndCanBeToldToFail) {
  test::SimMachine m;
  m.enter();
  test::trust_signer(m.root(), test::store_signer());
  const auto package = test::build_package(m.root().parent_path() / "stage" / "Quillon.msix", test::package_recipe(),
                                           &test::store_signer());
  const auto license = package.parent_path() / "Quillon-License.xml";
  test::write_file(license, "<License/>");
  const std::string script = install::add_provisioned_script(package, license);

  auto refused = run_powershell(script);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 1);
  EXPECT_NE(refused->stderr_bytes.find("requires elevation"), std::string::npos);

  ::setenv("QNSIM_ELEVATED", "1", 1);
  m.winsim({"fail", "add-provisioned-package", "1", "nope", "0x80073CF3"});
  auto failed = run_powershell(script);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 1);
  EXPECT_NE(failed->stderr_bytes.find("0x80073CF3"), std::string::npos);

  auto added = run_powershell(script);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->status, 0) << added->stderr_bytes;
  auto read = run_powershell(install::k_query_provisioned_script);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->stdout_bytes, "1.2.3.4\r\n");

  test::write_file(m.root().parent_path() / "stage" / "other.msix", "not a package");
  auto broken = run_powershell(install::add_provisioned_script(m.root().parent_path() / "stage" / "other.msix", license));
  ASSERT_TRUE(broken);
  EXPECT_NE(broken->stderr_bytes.find("Add-AppxProvisionedPackage : Deployment failed with HRESULT: 0x80073CF0"),
            std::string::npos)
      << broken->stderr_bytes;
}

TEST(ProvisioningStandIn, RefusesWhatDoesNotFitTheMachine) {
  test::SimMachine m;
  m.enter();
  ::setenv("QNSIM_ELEVATED", "1", 1);
  test::trust_signer(m.root(), test::store_signer());
  const auto stage = m.root().parent_path() / "stage";
  const auto x64 = test::build_package(stage / "x64.msix", test::package_recipe(), &test::store_signer());
  const auto arm64 =
      test::build_package(stage / "arm64.msix", test::package_recipe("1.2.3.4", "arm64"), &test::store_signer());
  const auto license = stage / "Quillon-License.xml";
  test::write_file(license, "<License/>");

  auto wrong_processor = run_powershell(install::add_provisioned_script(arm64, license));
  ASSERT_TRUE(wrong_processor);
  EXPECT_EQ(wrong_processor->status, 1);
  EXPECT_TRUE(wrong_processor->stderr_bytes.starts_with(
      "Add-AppxProvisionedPackage : Deployment failed with HRESULT: 0x80073D10, The deployment operation failed because "
      "the package targets the wrong processor architecture.\r\n"))
      << wrong_processor->stderr_bytes;

  m.winsim({"drive-set", "C", "fixed", "4096", "."});
  auto no_room = run_powershell(install::add_provisioned_script(x64, license));
  ASSERT_TRUE(no_room);
  EXPECT_EQ(no_room->status, 1);
  EXPECT_TRUE(no_room->stderr_bytes.starts_with(
      "Add-AppxProvisionedPackage : Deployment failed with HRESULT: 0x80070070, There is not enough space on the disk.\r\n"))
      << no_room->stderr_bytes;

  auto read = run_powershell(install::k_query_provisioned_script);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->stdout_bytes, "ABSENT\r\n");
}

TEST(ProvisioningStandIn, AnEmptyMachineAnswersAbsent) {
  test::SimMachine m;
  m.enter();
  ::setenv("QNSIM_ELEVATED", "1", 1);
  auto read = run_powershell(install::k_query_provisioned_script);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->stdout_bytes, "ABSENT\r\n");
}

}  // namespace
}  // namespace qn
