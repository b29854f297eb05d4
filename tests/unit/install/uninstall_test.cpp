/*
 * Runs the package uninstallation on a simulated Windows machine and checks what is left, what the
 * shell was told and which programs ran. The run closes the app, removes the packages, cleans up
 * the service and, if asked, deletes the app data. Failures in the first two stages end it with an
 * error and a history entry, while failures in the last two become warnings. Tests prepare the
 * machine through m_.winsim and read back its state files, its journal, the log and the settings.
 * The last test calls confirm_removal alone and needs no machine.
 */
#include "install/uninstall.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"
#include "core/run_paths.hpp"
#include "install/uninstall_scripts.hpp"
#include "install_fixture.hpp"
#include "support/fake_shell.hpp"
#include "support/temp_dir.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// A full package name is made of name, version, architecture, resource and publisher parts; the
// double underscore is an empty resource part. The family name used elsewhere keeps just the name
// and publisher parts.
constexpr const char* k_app = "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1";
constexpr const char* k_service = "PavikSandboxService.Ostrel.Pavik";
// The folder in this path is k_app, so a process with this image counts as running from the
// package's install folder.
constexpr const char* k_image = "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1\\Quillon.exe";

// Doubled braces print as one: step(1, "x") ends in {"stage":1,"text":"x","skipped":false}. The
// text goes in unescaped, so it must hold no quotes or backslashes.
std::string step(int stage, std::string_view text) {
  return fmt::format(R"(emit:uninstall-progress:{{"stage":{},"text":"{}","skipped":false}})", stage, text);
}

const std::string k_closing = step(1, "Closing Quillon…");
const std::string k_removing = step(2, "Removing and verifying app packages…");
const std::string k_service_step = step(3, "Clean up sandbox service");
const std::string k_data_step = step(4, "Clean up app data");

class Uninstall : public test::InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    ::setenv("QNSIM_ELEVATED", "1", 1);  // the command lets only an administrator get here
    auto shell = std::make_unique<test::FakeShell>();
    // The raw pointer is taken before ownership moves to app_, and stays usable while app_ holds
    // the shell.
    shell_ = shell.get();
    app_.attach_shell(std::move(shell));
    // The context is shared, not handed over, so a test can still change data_dir through ctx_
    // afterwards.
    app_.manage(ctx_);
  }

  // own_data is the folder the uninstallation deletes. The log and settings lie outside it, in
  // data_dir, so they can still be read after the data are gone.
  fs::path own_data() const { return m_.local_app_data() / "Packages" / "Ostrel.Pavik_7h3mwtk5r9fe1"; }
  fs::path data_dir() const { return m_.local_app_data() / std::string(k_app_identifier); }

  static void make_app_data(const fs::path& folder) {
    fs::create_directories(folder / "LocalState");
    test::write_file(folder / "LocalState" / "db.sqlite", "chats");
  }

  std::string log_text() const { return test::read_file(data_dir() / "installer.log"); }
  nlohmann::json settings() const { return nlohmann::json::parse(test::read_file(data_dir() / "settings.json")); }
  bool has_settings() const { return fs::exists(data_dir() / "settings.json"); }

  App app_;
  test::FakeShell* shell_ = nullptr;
  std::shared_ptr<AppCtx> ctx_ = std::make_shared<AppCtx>();
};

TEST_F(Uninstall, RemovesThePackageForEveryAccountWithItsProvisionedCopyAndService) {
  // The first two packages and the provisioned copy share the family name and must go, although
  // one belongs to another account and has another version and architecture. The same name from
  // another publisher and the unrelated provisioned package must stay.
  m_.winsim({"appx-register", k_app});
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.0.0_arm64__7h3mwtk5r9fe1", "guest"});
  m_.winsim({"appx-register", "Ostrel.Pavik_9.9.9.9_x64__otherpublisher"});
  m_.winsim({"appx-provision", k_app});
  m_.winsim({"appx-provision", "Contoso.Tool_1.0.0.0_x64__abcdefghijklm"});
  m_.winsim({"service-set", k_service, "demand", "running"});
  m_.winsim({"process-add", "5000", k_image});
  make_app_data(own_data());

  auto warnings = install::run_uninstall_package(app_, false);
  ASSERT_TRUE(warnings) << warnings.error().code << " " << warnings.error().hint;
  EXPECT_EQ(*warnings, Strings{});

  const auto packages = state("packages.json");
  for (const auto& [user, list] : packages["users"].items()) {
    for (const auto& package : list) EXPECT_NE(package["family_name"], "Ostrel.Pavik_7h3mwtk5r9fe1") << user;
  }
  EXPECT_EQ(packages["users"]["user"].size(), 3u) << "the two system packages and the other publisher's stay";
  ASSERT_EQ(packages["provisioned"].size(), 1u);
  EXPECT_EQ(packages["provisioned"][0]["name"], "Contoso.Tool");
  const auto registry = state("registry.json");
  EXPECT_FALSE(registry.contains(
      "HKU\\user\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository\\"
      "Packages\\" + std::string(k_app)));
  EXPECT_FALSE(registry.contains("HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + std::string(k_service)));
  // Two processes are there from the start and 5000 made a third, so a count of two means that the
  // app's process ended.
  EXPECT_EQ(state("processes.json")["processes"].size(), 2u) << "the app was closed";
  EXPECT_TRUE(fs::exists(own_data() / "LocalState" / "db.sqlite")) << "the data stay unless asked";

  EXPECT_EQ(shell_->calls(), (Strings{k_closing, k_removing, k_service_step}));
  EXPECT_EQ(calls(),
            (Strings{"stop-app-processes", "remove-app-packages", "remove-sandbox-service", "sc.exe"}));
  // Journal entries follow the order of the calls above: entry 0 closes the app, 1 removes the
  // packages, 2 cleans up the service.
  EXPECT_EQ(journal()[1]["script"], install::k_removal_script);
  EXPECT_EQ(journal()[2]["script"], install::k_sandbox_service_script);
  EXPECT_NE(log_text().find("[uninstall] begin (remove_data=false)"), std::string::npos);
  EXPECT_NE(log_text().find("[uninstall] done"), std::string::npos);
  EXPECT_FALSE(has_settings()) << "a successful uninstallation leaves no history entry";
}

TEST_F(Uninstall, WithNothingInstalledTheCleanUpStillRunsAndRemovesTheData) {
  // No package, service or process is set up here. The removal script finds both lists empty and
  // still writes REMOVED, so the second stage succeeds and the clean-up follows.
  make_app_data(own_data());
  auto warnings = install::run_uninstall_package(app_, true);
  ASSERT_TRUE(warnings) << warnings.error().hint;
  EXPECT_EQ(*warnings, Strings{});
  EXPECT_EQ(shell_->calls(), (Strings{k_closing, k_removing, k_service_step, k_data_step}));
  EXPECT_EQ(calls(), (Strings{"stop-app-processes", "remove-app-packages", "remove-sandbox-service", "remove-app-data"}))
      << "a missing service is not deleted";
  EXPECT_FALSE(fs::exists(own_data()));
  EXPECT_TRUE(fs::exists(m_.local_app_data() / "Packages")) << "only the app's own folder goes";
  EXPECT_EQ(journal()[3]["script"], install::app_data_script("$env:LOCALAPPDATA"));
  EXPECT_NE(log_text().find("[uninstall] begin (remove_data=true)"), std::string::npos);
}

TEST_F(Uninstall, StageTextsFollowTheLanguage) {
  // False selects the Chinese texts; the stage numbers and their order stay the same.
  store_ui_language(false);
  ASSERT_TRUE(install::run_uninstall_package(app_, true));
  EXPECT_EQ(shell_->calls(), (Strings{step(1, "正在关闭 Quillon…"), step(2, "正在移除应用包并核对卸载结果…"),
                                      step(3, "清理残留服务"), step(4, "清理本地应用数据")}));
}

TEST_F(Uninstall, AnElevatedCopyDeletesTheDataOfTheUserWhoAsked) {
  test::TempDir asker;
  // The apostrophe and blank in the folder name take the path through the quoting as well: the
  // quote must reach the script doubled.
  const fs::path asker_local = asker.path() / "Ann's AppData" / "Local";
  const fs::path asker_data = asker_local / "Packages" / "Ostrel.Pavik_7h3mwtk5r9fe1";
  make_app_data(asker_data);
  make_app_data(own_data());
  // Once data_dir is set, this folder replaces $env:LOCALAPPDATA in the script. Without it the
  // script would delete the data of the account it runs under.
  ctx_->data_dir.set(asker_local);

  auto warnings = install::run_uninstall_package(app_, true);
  ASSERT_TRUE(warnings) << warnings.error().hint;
  EXPECT_EQ(*warnings, Strings{});
  EXPECT_FALSE(fs::exists(asker_data));
  EXPECT_TRUE(fs::exists(own_data() / "LocalState" / "db.sqlite")) << "the administrator's own data stay";
  EXPECT_EQ(journal().back()["script"], install::app_data_script(install::app_data_root_expression(asker_local)));
}

TEST_F(Uninstall, ALinkInPlaceOfTheDataFolderIsRefusedAndWhatItPointsToStays) {
  test::TempDir outside;
  make_app_data(outside.path());
  // Just the parent is created, since the link has to take the place of the data folder itself.
  fs::create_directories(own_data().parent_path());
  fs::create_directory_symlink(outside.path(), own_data());

  auto warnings = install::run_uninstall_package(app_, true);
  ASSERT_TRUE(warnings) << warnings.error().hint;
  // A warning is the step's text, a blank and the error detail, here the message that the script
  // throws. The result is still a success.
  EXPECT_EQ(*warnings, Strings{"Clean up app data App data path is a link"});
  EXPECT_TRUE(fs::is_symlink(own_data()));
  EXPECT_EQ(test::read_file(outside.path() / "LocalState" / "db.sqlite"), "chats");
  EXPECT_NE(log_text().find("[uninstall] warning: Clean up app data App data path is a link"), std::string::npos);
}

TEST_F(Uninstall, LinksInsideTheDataFolderAreRemovedWithoutBeingFollowed) {
  test::TempDir outside;
  make_app_data(outside.path());
  make_app_data(own_data());
  // One link leads to a folder and one to a file. The deletion must remove the links themselves
  // and leave db.sqlite outside untouched.
  fs::create_directory_symlink(outside.path(), own_data() / "LocalState" / "linked folder");
  fs::create_symlink(outside.path() / "LocalState" / "db.sqlite", own_data() / "linked file");

  auto warnings = install::run_uninstall_package(app_, true);
  ASSERT_TRUE(warnings) << warnings.error().hint;
  EXPECT_EQ(*warnings, Strings{});
  // symlink_status does not follow links, so even a dangling link left at this path would count as
  // existing and fail the check.
  EXPECT_FALSE(fs::exists(fs::symlink_status(own_data())));
  EXPECT_EQ(test::read_file(outside.path() / "LocalState" / "db.sqlite"), "chats");
}

TEST_F(Uninstall, AProgramRunningFromTheAppDataLeavesAWarningAndTheRestOfTheDataGoes) {
  // The close step stops only what runs from the package's install folder.
  make_app_data(own_data());
  fs::create_directories(own_data() / "LocalCache");
  test::write_file(own_data() / "LocalCache" / "QuillonHelper.exe", "helper program");
  m_.winsim({"process-add", "5000", k_image});
  // Process 5001 runs from the data folder, so the close step leaves it alone and its program file
  // cannot be deleted while it runs.
  m_.winsim({"process-add", "5001",
             "C:\\Users\\user\\AppData\\Local\\Packages\\Ostrel.Pavik_7h3mwtk5r9fe1\\LocalCache\\QuillonHelper.exe"});

  auto warnings = install::run_uninstall_package(app_, true);
  ASSERT_TRUE(warnings) << warnings.error().code << " " << warnings.error().hint;
  const std::string warning =
      "Clean up app data Exception calling \"Delete\" with \"2\" argument(s): \"Access to the path "
      "'QuillonHelper.exe' is denied.\"";
  EXPECT_EQ(*warnings, Strings{warning});
  EXPECT_EQ(test::read_file(own_data() / "LocalCache" / "QuillonHelper.exe"), "helper program");
  // The deletion does not stop at the file in use: LocalState is gone although the helper's file
  // is still there.
  EXPECT_FALSE(fs::exists(own_data() / "LocalState"));
  EXPECT_EQ(shell_->calls(), (Strings{k_closing, k_removing, k_service_step, k_data_step}));
  EXPECT_NE(log_text().find("[uninstall] warning: " + warning), std::string::npos) << log_text();
  EXPECT_NE(log_text().find("[uninstall] done"), std::string::npos);
  EXPECT_FALSE(has_settings()) << "a clean-up warning is no failed uninstallation";

  // An empty process list means the helper has ended, so a second run can delete what the first
  // had to leave.
  m_.winsim({"put", "processes.json", "/processes", "[]"});
  ASSERT_TRUE(install::run_uninstall_package(app_, true));
  EXPECT_FALSE(fs::exists(own_data())) << "once the program ends its file goes too";
}

TEST_F(Uninstall, CleanUpFailuresAreWarningsInTheOrderOfTheirSteps) {
  m_.winsim({"service-set", k_service, "demand", "running"});
  m_.winsim({"fail", "sc-delete", "1"});
  m_.winsim({"fail", "remove-app-data", "1", std::string(200, 'd')});
  auto warnings = install::run_uninstall_package(app_, true);
  ASSERT_TRUE(warnings) << warnings.error().hint;
  const std::string sc_detail =
      "[SC] DeleteService FAILED 1072:\r\n\r\nThe specified service has been marked for deletion.";
  // The detail in a warning is cut to 180 characters, so 200 letters come back as 180. The service
  // message is shorter and stays whole, line breaks included.
  EXPECT_EQ(*warnings, (Strings{"Clean up sandbox service " + sc_detail, "Clean up app data " + std::string(180, 'd')}));
  const std::string log = log_text();
  const auto first = log.find("[uninstall] warning: Clean up sandbox service [SC] DeleteService FAILED 1072:");
  const auto second = log.find("[uninstall] warning: Clean up app data ddd");
  const auto done = log.find("[uninstall] done");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  // The log must keep the order of the steps too, with "done" after both warnings.
  EXPECT_LT(first, second);
  EXPECT_LT(second, done);
  EXPECT_FALSE(has_settings());
}

TEST_F(Uninstall, AStepWhosePowerShellCannotStartWarnsWithTheErrorsDisplayForm) {
  // Both ways to find PowerShell are closed: the program at its fixed path is deleted and PATH
  // leads nowhere.
  fs::remove(m_.root() / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe");
  ::setenv("PATH", "/nonexistent", 1);
  // The list starts with an entry to show that the step appends its warning and keeps the earlier
  // ones.
  Strings warnings{"earlier"};
  // The step is called directly, without the stages before it. It returns no error: the failure
  // shows up in warnings, and the stage is still announced to the shell.
  install::run_uninstall_step(app_, warnings, 3, "Clean up sandbox service", install::k_sandbox_service_script);
  EXPECT_EQ(warnings, (Strings{"earlier", "Clean up sandbox service [PS_FAILED] Unable to invoke Windows PowerShell"}));
  EXPECT_EQ(shell_->calls(), Strings{k_service_step});
}

TEST_F(Uninstall, WithoutAdministratorRightsTheRemovalFailsAndIsRecorded) {
  ::unsetenv("QNSIM_ELEVATED");
  m_.winsim({"appx-register", k_app});
  auto failed = install::run_uninstall_package(app_, true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (CmdError{"UNINSTALL_FAILED", "Could not confirm complete removal of Quillon",
                                      "Get-AppxPackage : The requested operation requires elevation."}));
  EXPECT_EQ(shell_->calls(), (Strings{k_closing, k_removing})) << "no clean-up after a failed removal";
  // The three are the two system packages and k_app, which is still registered because the removal
  // failed.
  EXPECT_EQ(state("packages.json")["users"]["user"].size(), 3u);
  const auto entry = settings()["history"][0];
  EXPECT_EQ(entry["source"], "uninstall");
  EXPECT_EQ(entry["status"], "failed");
  EXPECT_EQ(entry["version"], nullptr);
  EXPECT_EQ(entry["code"], "UNINSTALL_FAILED");
  // The log line holds the code in brackets, then the message, then the hint, each set off by a
  // blank.
  EXPECT_NE(log_text().find("[uninstall] failed: [UNINSTALL_FAILED] Could not confirm complete removal of Quillon "
                            "Get-AppxPackage : The requested operation requires elevation."),
            std::string::npos);
  EXPECT_EQ(log_text().find("[uninstall] done"), std::string::npos);
}

TEST_F(Uninstall, AFailedRemovalScriptGivesItsDetailCutTo300Characters) {
  // An error's hint may be longer than a warning's detail: 400 letters are cut to 300 here,
  // against 180 for a clean-up step.
  m_.winsim({"fail", "remove-app-packages", "1", std::string(400, 'r')});
  auto failed = install::run_uninstall_package(app_, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "UNINSTALL_FAILED");
  EXPECT_EQ(failed.error().hint, std::string(300, 'r'));
}

TEST_F(Uninstall, AnAppThatCannotBeClosedEndsTheUninstallationAtTheFirstStage) {
  m_.winsim({"process-add", "5000", k_image});
  // Index 2 is the process just added, after the two that are there from the start. Being
  // protected, it cannot be stopped.
  m_.winsim({"put", "processes.json", "/processes/2/protected", "true"});
  auto failed = install::run_uninstall_package(app_, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "STOP_FAILED");
  EXPECT_EQ(shell_->calls(), Strings{k_closing});
  // Nothing after the close step may run, so packages are not removed while the app is still open.
  EXPECT_EQ(calls(), Strings{"stop-app-processes"});
  EXPECT_EQ(settings()["history"][0]["code"], "STOP_FAILED");
  // The whole object is compared, so last_failure must hold the stage and the code and nothing
  // else.
  EXPECT_EQ(settings()["last_failure"], (nlohmann::json{{"stage", "uninstall"}, {"code", "STOP_FAILED"}}));
}

TEST(ConfirmRemoval, OnlyALineThatIsRemovedOnceTrimmedConfirmsIt) {
  struct Case {
    int status;
    std::string out;
    std::string err;
    bool confirmed;
    std::string hint;
  };
  // Confirmation needs exit code 0 and a line that is exactly REMOVED once trimmed, in capitals.
  // Otherwise the hint is the error text or, when that is empty, the trimmed output, cut to 300
  // characters. So "other text" with "a warning" gives "a warning", and 350 letters of output give
  // 300.
  const Case cases[] = {
      {0, "REMOVED\r\n", "", true, ""},
      {0, "   REMOVED  \r\n", "", true, ""},
      {0, "some progress\nREMOVED\r", "", true, ""},
      {0, "removed\r\n", "", false, "removed"},
      {0, "", "", false, ""},
      {0, "NOT REMOVED\r\n", "", false, "NOT REMOVED"},
      {0, std::string(350, 'x'), "", false, std::string(300, 'x')},
      {0, "other text", "a warning", false, "a warning"},
      {1, "REMOVED\r\n", "Remove-AppxPackage : Deployment failed", false, "Remove-AppxPackage : Deployment failed"},
  };
  // The language is shared state and this test has no fixture to set it, so it is chosen before
  // any message is compared.
  store_ui_language(true);
  for (const auto& c : cases) {
    auto result = install::confirm_removal(platform::ProcessOutput{c.status, c.out, c.err});
    EXPECT_EQ(result.has_value(), c.confirmed) << c.out;
    if (!result) {
      EXPECT_EQ(result.error(), (CmdError{"UNINSTALL_FAILED", "Could not confirm complete removal of Quillon", c.hint}))
          << c.out;
    }
  }
  store_ui_language(false);
  EXPECT_EQ(install::confirm_removal(platform::ProcessOutput{1, "", ""}).error().message, "未能确认 Quillon 已完全卸载");
}

}  // namespace
}  // namespace qn
