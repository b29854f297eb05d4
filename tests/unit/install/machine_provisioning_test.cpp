#include "install/machine_provisioning.hpp"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "flow_fixture.hpp"
#include "install/install_flow.hpp"
#include "platform/env.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class MachineProvisioningTest : public test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    elevate();
    fs::create_directories(pkg_dir());
    test::write_file(pkg_dir() / "Quillon-License.xml", "<License/>");
  }
  fs::path program_data() const { return fs::path(platform::get_env("ProgramData").value_or("")); }
  std::vector<std::string> staged_folders() const {
    std::vector<std::string> names;
    if (!fs::exists(program_data())) return names;
    for (const auto& entry : fs::directory_iterator(program_data())) {
      if (entry.path().filename().string().starts_with("quillon-stage-")) names.push_back(entry.path().string());
    }
    return names;
  }
  std::vector<std::string> provisioned() const {
    std::vector<std::string> names;
    const json packages = state("packages.json");
    for (const auto& package : packages["provisioned"]) names.push_back(package["full_name"]);
    return names;
  }
};

TEST_F(MachineProvisioningTest, ProvisionsAStagedCopyAndReadsItBack) {
  build_cached();
  auto result = install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::machine, install::InstallIntent::none());
  ASSERT_TRUE(result) << result.error().code << " " << result.error().hint;
  EXPECT_EQ(*result, (install::FlowResult{"1.2.3.4", false}));
  EXPECT_EQ(provisioned(), std::vector<std::string>{"Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  EXPECT_TRUE(staged_folders().empty());
  EXPECT_FALSE(fs::exists(cached())) << "the download is removed after provisioning";
  EXPECT_TRUE(fs::exists(pkg_dir() / "Quillon-License.xml")) << "a licence at hand is never deleted";
  EXPECT_EQ(settings()["history"][0]["status"], "provisioned");
  EXPECT_FALSE(settings().contains("installed_version"));

  // The same version again changes nothing and fetches no licence.
  build_cached();
  EXPECT_EQ(install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::machine, install::InstallIntent::none()),
            (install::FlowResult{"1.2.3.4", true}));
  EXPECT_TRUE(fs::exists(cached()));
}

TEST_F(MachineProvisioningTest, AFailedStepLeavesNothingStagedAndThePackageInPlace) {
  build_cached();
  m_.winsim({"fail", "add-provisioned-package", "1", "Access denied", "0x80070005"});
  auto result = install::provision_for_machine(app_, install::MachineProvisioning{.package = cached(),
                                                                .external_local = false,
                                                                .force_shutdown = false,
                                                                .allow_repair = false,
                                                                .expected_version = std::nullopt});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "0x80070005");
  EXPECT_TRUE(staged_folders().empty());
  EXPECT_TRUE(fs::exists(cached()));
  EXPECT_TRUE(provisioned().empty());

  auto changed = install::provision_for_machine(app_, install::MachineProvisioning{.package = cached(),
                                                                 .external_local = false,
                                                                 .force_shutdown = false,
                                                                 .allow_repair = false,
                                                                 .expected_version = "9.9.9.9"});
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), install::package_version_changed_error());
  EXPECT_TRUE(staged_folders().empty());
}

TEST_F(MachineProvisioningTest, ANonAdministratorCannotProvision) {
  ::unsetenv("QNSIM_ELEVATED");
  build_cached();
  auto result = install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::machine, install::InstallIntent::none());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "NEED_ELEVATION");
}

TEST_F(MachineProvisioningTest, ALocalPackageUsesTheLicenceBesideIt) {
  const fs::path local = test::build_package(m_.root().parent_path() / "mine" / "Quillon.msix", test::package_recipe(),
                                             &test::store_signer());
  test::write_file(local.parent_path() / "Quillon-License.xml", "<License/>");
  auto license = install::stage_offline_license(app_, local, true);
  ASSERT_TRUE(license);
  EXPECT_EQ(license->path, local.parent_path() / "Quillon-License.xml");
  EXPECT_FALSE(license->downloaded);
  auto cached_license = install::stage_offline_license(app_, local, false);
  ASSERT_TRUE(cached_license);
  EXPECT_EQ(cached_license->path, pkg_dir() / "Quillon-License.xml");
}

}  // namespace
}  // namespace qn
