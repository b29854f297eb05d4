#include "install/install_command.hpp"

#include <nlohmann/json.hpp>

#include "core/pending.hpp"
#include "flow_fixture.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class InstallCommand : public test::FlowTest {};

TEST_F(InstallCommand, SuccessClearsThePendingRecordAndAnswersTheOutcome) {
  build_cached();
  auto outcome = install::install_package(app_, install::InstallPackageArgs{});
  ASSERT_TRUE(outcome) << outcome.error().code;
  EXPECT_EQ(install::install_outcome_json(*outcome).dump(),
            R"({"version":"1.2.3.4","provisioned_only":false,"already_current":false})");
  EXPECT_TRUE(settings()["pending"].is_null());
}

TEST_F(InstallCommand, HistoryKeepsFailuresButNotTheOnesTheUserResolves) {
  // No package: recorded, and the pending record stays for a later resume.
  auto missing = install::install_package(app_, install::InstallPackageArgs{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(settings()["history"][0]["status"], "failed");
  EXPECT_EQ(settings()["history"][0]["code"], "NO_PACKAGE");
  EXPECT_EQ(settings()["pending"]["phase"], "install");

  // Machine scope without rights, and the running app: no history entry.
  auto machine = install::install_package(app_, install::InstallPackageArgs{.force_shutdown = false,
                                                          .allow_repair = false,
                                                          .expected_update = std::nullopt,
                                                          .first_install = false,
                                                          .machine_confirmed = true});
  ASSERT_FALSE(machine);
  EXPECT_EQ(machine.error().code, "NEED_ELEVATION");
  build_cached();
  m_.winsim({"process-add", "7000", "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1\\Quillon.exe"});
  auto running = install::install_package(app_, install::InstallPackageArgs{});
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error().code, "QUILLON_RUNNING");
  EXPECT_EQ(settings()["history"].size(), 1u);
  EXPECT_NE(log().find("[install] Quillon is running, awaiting confirmation"), std::string::npos);
  EXPECT_NE(log().find("[install] failed: [NO_PACKAGE] Package file not found"), std::string::npos);
}

TEST_F(InstallCommand, AnElevatedCopyForAnotherAccountMustConfirmMachineScope) {
  ctx_->data_dir.set(m_.root().parent_path() / "other-account");
  elevate();
  auto result = install::install_package(app_, install::InstallPackageArgs{});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (CmdError{"MACHINE_CONFIRMATION_REQUIRED", "Confirm machine provisioning first", ""}));
  EXPECT_FALSE(settings().contains("history"));
}

TEST_F(InstallCommand, AChangedVersionOrRegistrationEndsThePendingRecord) {
  struct Case {
    const char* name;
    const char* registered;  // "" for none
    const char* expected_update;
    const char* code;
  };
  const Case cases[] = {
      {"the package is not the announced update", "1.0.0.0", "1.2.3.5", "PACKAGE_VERSION_CHANGED"},
      {"the app went away before its update", "", "1.2.3.4", "REGISTRATION_CHANGED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_.winsim({"put", "packages.json", "/users/user", "[]"});
    if (*c.registered) register_version(c.registered);
    build_cached();
    // A record left by an earlier step of the wizard, which this run replaces and then ends.
    save_pending(app_, "x64", "guided", "download");
    auto result = install::install_package(app_, install::InstallPackageArgs{.expected_update = c.expected_update});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_TRUE(settings()["pending"].is_null()) << settings().dump();
    EXPECT_EQ(settings()["history"][0]["code"], c.code) << "the newest entry";
    EXPECT_EQ(settings()["history"][0]["status"], "failed");
    EXPECT_TRUE(fs::exists(cached())) << "the package is kept";
  }
}

}  // namespace
}  // namespace qn
