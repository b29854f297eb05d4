/*
 * Follows the registration of an app package for the current user, from the PowerShell text that
 * is generated, through the reading of its output, to the complete operation against a simulated
 * Windows. The first two tests call the script builder and the output reader directly; the
 * fixture's tests run register_for_user and then look at the simulator's packages, registry,
 * processes and journal of calls. Many of them arrange state in a fixed order, since
 * registrations, injected failures and the elevation setting carry over from one call to the next
 * within a test. The last test covers the decision to ask for elevation.
 */
#include "install/user_registration.hpp"

#include <stdlib.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "install/deployment_errors.hpp"
#include "install_fixture.hpp"
#include "support/fake_shell.hpp"
#include "support/signed_packages.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::string_view k_query =
    "Get-AppxPackage -Name 'Ostrel.Pavik' | Where-Object { $_.PackageFamilyName -eq 'Ostrel.Pavik_7h3mwtk5r9fe1' } | "
    "Sort-Object { [version]$_.Version } -Descending | Select-Object -First 1";
constexpr std::string_view k_unlock_key = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\AppModelUnlock";
// Holds the same AllowAllTrustedApps value as the unlock key, but as set by policy; the
// sideloading tests vary the two separately.
constexpr std::string_view k_policy_key = "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Appx";

const CmdError k_elevation{"NEED_ELEVATION", "Administrator privileges required",
                           "Click Continue to grant elevation and resume automatically."};
const CmdError k_unconfirmed{"INSTALL_UNCONFIRMED", "Could not confirm the installed app version",
                             "The package was kept. Check the installed version on the home screen."};

// The expected script around its optional parts. An empty precheck still leaves its indented blank
// line, so the whitespace must match the generator exactly. With the preference set to Stop, a
// failing Add-AppxPackage ends the script before the read-back, and a version is written only
// after a registration that raised no error.
std::string script_with(std::string_view precheck, std::string_view path_literal, std::string_view force) {
  return "$ErrorActionPreference = 'Stop'\n        " + std::string(precheck) + "\n        Add-AppxPackage -Path " +
         std::string(path_literal) + std::string(force) + "\n        $registered = " + std::string(k_query) +
         "\n        if ($registered) { Write-Output $registered.Version }";
}

// The part that guards an update. It ends the script with exit code 0 in three situations, so the
// word it prints, not the exit code, tells them apart: nothing registered, the target already
// there, or something newer. An older version matches none of them and falls through to the
// registration.
std::string precheck(std::string_view version_literal) {
  return "$current = " + std::string(k_query) +
         "\n            if (!$current -or !$current.Version) { Write-Output 'REGISTRATION_CHANGED'; exit 0 }"
         "\n            $target = [version]" +
         std::string(version_literal) +
         "\n            if ([version]$current.Version -eq $target) { Write-Output 'CURRENT'; exit 0 }"
         "\n            if ([version]$current.Version -gt $target) { Write-Output 'NEWER'; exit 0 }";
}

TEST(AddPackageScript, IsTheRegistrationWithItsOptionalPartsAndQuotedValues) {
  // Without the precheck the version does not appear in the script at all.
  EXPECT_EQ(install::add_package_script("/p/Quillon-x64.msix", false, "1.2.3.4", false),
            script_with("", "\"/p/Quillon-x64.msix\"", ""));
  EXPECT_EQ(install::add_package_script("/p/Quillon-x64.msix", true, "1.2.3.4", true),
            script_with(precheck("'1.2.3.4'"), "\"/p/Quillon-x64.msix\"", " -ForceTargetApplicationShutdown"));
  EXPECT_EQ(install::add_package_script("/p/a\"b$c`d*e?f[g]h\u201ci.msix", false, "1'2\u20193", true),
            script_with(precheck("'1''2\u2019\u20193'"), "\"/p/a`\"b`$c``d`*e`?f`[g`]h`\u201ci.msix\"", ""));
}

TEST(ReadAddPackageOutput, JudgesTheRunByItsExitCodeAndItsLastWord) {
  // The expected errors are written in English, so the language is fixed before any of them is
  // produced.
  store_ui_language(true);
  const auto run = [](int status, std::string out, std::string err = "") {
    return ProcessOutput{.status = status, .stdout_bytes = std::move(out), .stderr_bytes = std::move(err)};
  };
  struct Case {
    ProcessOutput output;
    std::string version;
    bool expected_present;
    // Either the outcome, whose flag says that the version was already current, or the error shown
    // to the user.
    Result<install::RegistrationOutcome> result;
  };
  const Case cases[] = {
      {run(0, "1.2.3.4\r\n"), "1.2.3.4", false, install::RegistrationOutcome{false}},
      {run(0, "  1.2.3.04\r\n"), "1.2.3.4", true, install::RegistrationOutcome{false}},  // numerically equal
      {run(0, "1.2.0.0\r\n"), "1.2", false, install::RegistrationOutcome{false}},        // missing parts count as 0
      {run(0, "1.2.0\r\n"), "1.2", false, std::unexpected(k_unconfirmed)},     // not a package version
      {run(0, "1.2.3.5\r\n"), "1.2.3.4", false, std::unexpected(k_unconfirmed)},
      {run(0, ""), "1.2.3.4", false, std::unexpected(k_unconfirmed)},
      {run(0, "CURRENT\r\n"), "1.2.3.4", true, install::RegistrationOutcome{true}},
      {run(0, "CURRENT\r\n"), "1.2.3.4", false, std::unexpected(k_unconfirmed)},
      {run(0, "NEWER\r\n"), "1.2.3.4", false, std::unexpected(k_unconfirmed)},
      {run(0, "REGISTRATION_CHANGED\r\n"), "1.2.3.4", false, std::unexpected(k_unconfirmed)},
      {run(0, "NEWER\r\n"), "1.2.3.4", true, std::unexpected(install::map_deploy_error("0x80073D06"))},
      {run(0, "REGISTRATION_CHANGED\r\n"), "1.2.3.4", true,
       std::unexpected(CmdError{"REGISTRATION_CHANGED", "The app is no longer registered for this account",
                                "Automatic update stopped. The package was kept."})},
      {run(1, "1.2.3.4\r\n", "Add-AppxPackage : Deployment failed with HRESULT: 0x80073CF3, x"), "1.2.3.4", false,
       std::unexpected(install::map_deploy_error("0x80073CF3"))},
      // Standard error and output meet without a separator: the code may straddle them.
      {run(1, "73CF6, registration failed", "Deployment failed with HRESULT: 0x800"), "1.2.3.4", false,
       std::unexpected(install::map_deploy_error("0x80073CF6"))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(install::read_add_package_output(c.output, c.version, c.expected_present), c.result)
        << c.output.stdout_bytes << c.output.stderr_bytes;
  }
}

class RegisterForUser : public test::InstallTest {
 protected:
  void SetUp() override {
    // The base goes first, because the steps below already use the simulated machine.
    InstallTest::SetUp();
    auto shell = std::make_unique<test::FakeShell>();
    // The app takes ownership of the shell in the next step, so this plain pointer is kept for
    // reading the recorded calls. It is valid while app_ holds the shell.
    shell_ = shell.get();
    app_.attach_shell(std::move(shell));
    app_.manage(std::make_shared<LogState>());
    app_.manage(std::make_shared<AppCtx>());
    // The signer must be trusted on the simulated machine, since the package built next is signed
    // with it.
    test::trust_signer(m_.root(), test::store_signer());
    test::build_package(package_, test::package_recipe("1.2.3.4"), &test::store_signer());
  }

  // The version is a claim about the package and agrees with the file built in SetUp; a test that
  // wants a mismatch overwrites it. The three flags are, in order, leave to close the running app,
  // leave to repair the sideloading switch, and the demand that an existing registration be
  // checked first.
  install::UserRegistration inputs(bool force = false, bool repair = false, bool expected = false) const {
    return install::UserRegistration{.package = package_,
                            .version = "1.2.3.4",
                            .force_shutdown = force,
                            .allow_sideloading_repair = repair,
                            .expected_version_present = expected};
  }
  json registered() const { return state("packages.json")["users"]["user"]; }
  // The served app's registrations; the machine's own packages are left out.
  std::vector<std::string> full_names() const {
    std::vector<std::string> names;
    for (const auto& package : registered()) {
      if (package["name"] == "Ostrel.Pavik") names.push_back(package["full_name"]);
    }
    return names;
  }
  // Counts registration attempts since the start of the test, failed ones included. The count is
  // never reset, so later checks in a test use running totals or a difference.
  std::size_t runs() const {
    std::size_t count = 0;
    for (const auto& kind : calls()) count += kind == "add-appx-package";
    return count;
  }
  void set_local_sideloading(const std::string& value) const {
    m_.winsim({"reg-set", std::string(k_unlock_key), "AllowAllTrustedApps", "REG_DWORD", value});
  }
  // Sets an environment variable that stays in place for later calls, so anything that must run as
  // an ordinary user has to come before it.
  void elevate() const { ::setenv("QNSIM_ELEVATED", "1", 1); }
  void run_old_version() const {
    m_.winsim({"appx-register", "Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1"});
    m_.winsim({"process-add", "7000", "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1\\Quillon.exe"});
  }
  std::string log() { return app_.state<LogState>()->snapshot(); }

  App app_;
  test::FakeShell* shell_ = nullptr;
  fs::path package_ = m_.root().parent_path() / "pkgs" / "Quillon-x64.msix";
};

TEST_F(RegisterForUser, RegistersThePackageAndConfirmsTheVersion) {
  auto outcome = install::register_for_user(app_, inputs());
  ASSERT_TRUE(outcome) << outcome.error().message << ": " << outcome.error().hint;
  EXPECT_FALSE(outcome->already_current);
  EXPECT_EQ(full_names(), (std::vector<std::string>{"Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"}));
  EXPECT_EQ(shell_->calls(), (std::vector<std::string>{
                                 R"(emit:install-progress:{"stage":1,"text":"Registering app package for current user…","skipped":false})"}));
  ASSERT_EQ(calls(), (std::vector<std::string>{"add-appx-package"}));
  // The journal holds the script that was really run, which links this test to the exact text
  // checked for the builder.
  EXPECT_EQ(journal()[0]["script"], install::add_package_script(package_, false, "1.2.3.4", false));
}

TEST_F(RegisterForUser, AnUpdateChecksTheRegistrationItReplaces) {
  // Nothing is registered yet, so the precheck stops before Add-AppxPackage.
  auto missing = install::register_for_user(app_, inputs(false, false, true));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "REGISTRATION_CHANGED");
  EXPECT_TRUE(full_names().empty()) << "nothing was installed";

  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  EXPECT_EQ(install::register_for_user(app_, inputs(false, false, true)), (install::RegistrationOutcome{.already_current = true}));

  m_.winsim({"appx-register", "Ostrel.Pavik_1.10.0.0_x64__7h3mwtk5r9fe1"});
  auto newer = install::register_for_user(app_, inputs(false, false, true));
  ASSERT_FALSE(newer);
  EXPECT_EQ(newer.error().message, "A newer version of Quillon is already installed");

  // The newer registration has to go first, or the precheck would stop at it again and the older
  // version would not be reached.
  m_.winsim({"put", "packages.json", "/users/user", "[]"});
  m_.winsim({"appx-register", "Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1"});
  EXPECT_EQ(install::register_for_user(app_, inputs(false, false, true)), (install::RegistrationOutcome{.already_current = false}));
  EXPECT_EQ(full_names(), (std::vector<std::string>{"Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"}));
}

TEST_F(RegisterForUser, ADeploymentFailureIsMappedByItsHresult) {
  // The number is how many of the following runs fail. With one failure armed, a second attempt
  // would have succeeded, so the run count below proves that this error is not retried.
  m_.winsim({"fail", "add-appx-package", "1", "Package failed updates, dependency or conflict validation.", "0x80073CF3"});
  auto failed = install::register_for_user(app_, inputs());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), install::map_deploy_error("0x80073CF3"));
  EXPECT_EQ(failed.error().message, "Missing or conflicting package dependencies");
  EXPECT_EQ(runs(), 1u);
}

TEST_F(RegisterForUser, WhatWindowsRefusesEndsWithTheAdviceForItsHresult) {
  world::MsixRecipe other_publisher = test::package_recipe("1.2.3.4");
  // The manifest now names a publisher that differs from the signer's subject, while the signature
  // itself is still made with the trusted signer.
  other_publisher.publisher = std::string(world::k_publisher_dn) + ", O=Ostrel";
  const std::string unknown_failure =
      "Use \"Preview feedback\" to review the summary. Check the following local details for private information "
      "before sharing.\n";
  // Just the start of the hint is compared, because for the unknown errors it continues with raw
  // deployment output. The first two failures have no advice of their own and end as
  // INSTALL_FAILED; the full drive has its own code and text.
  const struct {
    std::string name;
    world::MsixRecipe recipe;
    std::string free_on_c;
    std::string code, message, hint_start;
  } cases[] = {
      {"another processor", test::package_recipe("1.2.3.4", "arm64"), "measure", "INSTALL_FAILED",
       "Installation failed (unknown error)",
       unknown_failure + "Add-AppxPackage : Deployment failed with HRESULT: 0x80073D10, The deployment operation failed "
                         "because the package targets the wrong processor architecture."},
      {"a publisher that is not the signer", other_publisher, "measure", "INSTALL_FAILED",
       "Installation failed (unknown error)",
       unknown_failure + "Add-AppxPackage : Deployment failed with HRESULT: 0x80073CF0, Package could not be opened.\r\n"
                         "error 0x8007000B: The app manifest publisher name"},
      {"no room on the system drive", test::package_recipe("1.2.3.4"), "1048576", "0x80070070",
       "Not enough free space to unpack the MSIX",
       "Check free space on the installation and system drives. Moving the download still requires space on the "
       "installation drive to unpack the MSIX."},
  };
  for (const auto& c : cases) {
    // Set again for every case, so the space limit of one does not depend on what an earlier case
    // left behind.
    m_.winsim({"drive-set", "C", "fixed", c.free_on_c, "."});
    test::build_package(package_, c.recipe, &test::store_signer());
    auto failed = install::register_for_user(app_, inputs());
    EXPECT_TRUE(full_names().empty()) << c.name;
    // A result that converts to true means the package was registered after all. Reading error()
    // would then be invalid, so the case is reported, the registration cleared for the next case,
    // and the rest skipped.
    if (failed) {
      ADD_FAILURE() << c.name << " was registered";
      m_.winsim({"put", "packages.json", "/users/user", "[]"});
      continue;
    }
    EXPECT_EQ(failed.error().code, c.code) << c.name;
    EXPECT_EQ(failed.error().message, c.message) << c.name;
    EXPECT_TRUE(failed.error().hint.starts_with(c.hint_start)) << c.name << ": " << failed.error().hint;
  }
}

TEST_F(RegisterForUser, TheSideloadingSwitchIsRepairedOnceForAnAdministratorWhoAllowsIt) {
  set_local_sideloading("0");
  // Leave to repair is not enough without administrator rights: the switch is machine-wide, under
  // HKLM, so the answer is the request for elevation. This call must come before elevate().
  auto user = install::register_for_user(app_, inputs(false, true));
  EXPECT_EQ(user, std::unexpected(k_elevation));

  elevate();
  auto not_allowed = install::register_for_user(app_, inputs(false, false));
  ASSERT_FALSE(not_allowed);
  EXPECT_EQ(not_allowed.error().code, "REPAIR_REQUIRED");
  EXPECT_EQ(runs(), 2u) << "neither retried";

  // Both conditions hold now, so the first run fails, the switch is set to 1 and the second run
  // succeeds. That adds two runs to the earlier two, hence the total of four.
  auto repaired = install::register_for_user(app_, inputs(false, true));
  ASSERT_TRUE(repaired) << repaired.error().hint;
  EXPECT_EQ(runs(), 4u);
  EXPECT_EQ(state("registry.json")[std::string(k_unlock_key)]["AllowAllTrustedApps"]["data"], 1);
  EXPECT_NE(log().find("[install] enabled local sideloading after 0x80073CFF, retrying once"), std::string::npos);
}

TEST_F(RegisterForUser, TheSideloadingRuleAppliesOnlyToTheLocalSwitchAtZero) {
  elevate();
  // In the first pair the local switch is at zero, yet a policy value is present, and no repair
  // follows. In the other three the local switch is at one or absent. A repair would therefore
  // need a local zero that no policy overrides.
  const struct {
    std::optional<std::string> policy;
    std::optional<std::string> local;
  } cases[] = {{"1", "0"}, {"0", "1"}, {std::nullopt, "1"}, {std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    // Both keys are removed first, so an absent value in a pair is really absent and not left over
    // from the previous one.
    m_.winsim({"reg-delete", std::string(k_policy_key)});
    m_.winsim({"reg-delete", std::string(k_unlock_key)});
    if (c.policy) m_.winsim({"reg-set", std::string(k_policy_key), "AllowAllTrustedApps", "REG_DWORD", *c.policy});
    if (c.local) set_local_sideloading(*c.local);
    // The failure is injected, so the sideloading error appears whatever the registry says, and
    // the registry alone decides about the retry.
    m_.winsim({"fail", "add-appx-package", "1", "need a sideloading-enabled system", "0x80073CFF"});
    const std::size_t before = runs();
    auto failed = install::register_for_user(app_, inputs(false, true));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "0x80073CFF");
    EXPECT_EQ(runs(), before + 1) << "no retry";
  }
}

TEST_F(RegisterForUser, NeverAThirdRun) {
  elevate();
  set_local_sideloading("0");
  // Two failures cover the first run and the one after the repair. The second error is then
  // returned with its ordinary advice, without another repair.
  m_.winsim({"fail", "add-appx-package", "2", "need a sideloading-enabled system", "0x80073CFF"});
  auto failed = install::register_for_user(app_, inputs(false, true));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), install::map_deploy_error("0x80073CFF"));
  EXPECT_EQ(runs(), 2u);
}

TEST_F(RegisterForUser, TheRunningAppTurnsAnInUseFailureIntoAQuestion) {
  run_old_version();
  // The simulated deployment fails because the app is in use. Without leave to close it, the error
  // becomes a question the user can answer.
  auto running = install::register_for_user(app_, inputs());
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error(), (CmdError{"QUILLON_RUNNING", "Quillon is currently running",
                                       "Continuing will close the running Quillon app. Please save your work first."}));

  // The same failure while the app does not run keeps its advice.
  m_.winsim({"fail", "add-appx-package", "1", "resources in use", "0x80073D02"});
  // With no process left, the same HRESULT must not be turned into the question about closing the
  // app.
  m_.winsim({"put", "processes.json", "/processes", "[]"});
  auto in_use = install::register_for_user(app_, inputs());
  ASSERT_FALSE(in_use);
  EXPECT_EQ(in_use.error().code, "0x80073D02");

  // With leave to close it, Windows closes it and updates.
  run_old_version();
  ASSERT_TRUE(install::register_for_user(app_, inputs(true)));
  EXPECT_EQ(full_names(), (std::vector<std::string>{"Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"}));
  EXPECT_TRUE(state("processes.json")["processes"].empty()) << "the app was closed";
}

TEST_F(RegisterForUser, AnInUseFailureAfterTheRetryStillAsks) {
  elevate();
  set_local_sideloading("0");
  run_old_version();
  // The first run fails on the switch, which is repaired; the second then meets the running app.
  // The check for a running app must therefore also apply to the result of the retry.
  auto running = install::register_for_user(app_, inputs(false, true));
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error().code, "QUILLON_RUNNING");
  EXPECT_EQ(runs(), 2u);
}

TEST_F(RegisterForUser, AReadBackOfAnotherVersionIsUnconfirmed) {
  install::UserRegistration claimed = inputs();
  claimed.version = "1.2.3.5";  // not what the file holds
  EXPECT_EQ(install::register_for_user(app_, claimed), std::unexpected(k_unconfirmed));
  EXPECT_EQ(full_names(), (std::vector<std::string>{"Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"}));

  // A downgrade is refused by Windows itself.
  m_.winsim({"put", "packages.json", "/users/user", "[]"});
  m_.winsim({"appx-register", "Ostrel.Pavik_9.0.0.0_arm64__7h3mwtk5r9fe1"});
  // No precheck was requested here, so the refusal comes from the deployment itself, yet it ends
  // in the same message as a precheck that finds a newer version.
  auto higher = install::register_for_user(app_, inputs());
  ASSERT_FALSE(higher);
  EXPECT_EQ(higher.error().message, "A newer version of Quillon is already installed");
}

// Reuses the fixture under its own suite name, because need_elevation_error needs the app for its
// log and the simulated services.
class NeedElevationError : public RegisterForUser {};

TEST_F(NeedElevationError, OnlyAUserWhoseFailureNeedsAnAdministratorIsAskedToElevate) {
  const auto error = [](std::string code) { return CmdError{std::move(code), "m", "h"}; };
  // These codes ask for elevation whatever the state of the services. With the first argument true
  // the error comes back unchanged, so somebody for whom elevation would change nothing is not
  // asked.
  for (const char* code : {"0x80073D28", "0x80070005"}) {
    EXPECT_EQ(install::need_elevation_error(false, app_, error(code)), k_elevation) << code;
    EXPECT_EQ(install::need_elevation_error(true, app_, error(code)), error(code)) << code;
  }
  // These two can have other causes, so they count as a matter of rights only when a service
  // needed for the installation is disabled. Here none is, and the original error stays.
  for (const char* code : {"0x80073CF9", "0x80070422"}) {
    EXPECT_EQ(install::need_elevation_error(false, app_, error(code)), error(code)) << "services are fine";
  }
  EXPECT_NE(log().find("[install] per-user install needs elevation: [0x80073D28] m"), std::string::npos) << log();

  // Disabling one service is enough to change the answer for the same two codes.
  m_.winsim({"service-set", "ClipSVC", "disabled"});
  for (const char* code : {"0x80073CF9", "0x80070422"}) {
    EXPECT_EQ(install::need_elevation_error(false, app_, error(code)), k_elevation) << code;
  }
  // A dependency error keeps its own advice even while the service is disabled.
  EXPECT_EQ(install::need_elevation_error(false, app_, error("0x80073CF3")), error("0x80073CF3"));
  EXPECT_EQ(install::need_elevation_error(false, app_, error("0x80073D28x")), error("0x80073D28x")) << "codes are exact";
}

}  // namespace
}  // namespace qn
