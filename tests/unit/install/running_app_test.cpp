#include "install/running_app.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "install_fixture.hpp"

namespace qn {
namespace {

constexpr const char* k_app_image = "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1\\Quillon.exe";

class RunningApp : public test::InstallTest {
 protected:
  std::vector<std::uint32_t> pids() const {
    std::vector<std::uint32_t> list;
    const auto processes = state("processes.json");
    for (const auto& process : processes["processes"]) list.push_back(process["pid"].get<std::uint32_t>());
    return list;
  }
};

TEST(CloseAppScript, IsFourLinesIndentedByEightBlanks) {
  EXPECT_EQ(install::k_close_app_script,
            "$ErrorActionPreference = 'Stop'\n"
            "        Get-Process -ErrorAction SilentlyContinue |\n"
            "        Where-Object { $_.Path -like '*\\WindowsApps\\Ostrel.Pavik_*__7h3mwtk5r9fe1\\*' } |\n"
            "        Stop-Process -Force");
}

TEST_F(RunningApp, ARunningAppStopsTheCallerUnlessItMayBeShutDown) {
  EXPECT_TRUE(install::app_running_error({.force_shutdown = false, .undetermined_counts_as_running = true})) << "nothing runs";
  m_.winsim({"process-add", "5000", k_app_image});
  auto error = install::app_running_error({.force_shutdown = false, .undetermined_counts_as_running = false});
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error(), (CmdError{"QUILLON_RUNNING", "Quillon is currently running",
                                     "Continuing will close the running Quillon app. Please save your work first."}));
  EXPECT_TRUE(install::app_running_error({.force_shutdown = true, .undetermined_counts_as_running = true}));

  store_ui_language(false);
  EXPECT_EQ(install::app_running_error({.force_shutdown = false, .undetermined_counts_as_running = false}).error().message, "Quillon 正在运行");
}

TEST_F(RunningApp, AnUndeterminedCountIsRunningOnlyWhenTheCallerSaysSo) {
  m_.winsim({"put", "processes.json", "/snapshot_fails", "true"});
  m_.winsim({"fail", "count-app-processes", "2"});
  EXPECT_TRUE(install::app_running_error({.force_shutdown = false, .undetermined_counts_as_running = false}));
  EXPECT_EQ(install::app_running_error({.force_shutdown = false, .undetermined_counts_as_running = true}).error().code, "QUILLON_RUNNING");
}

TEST_F(RunningApp, ClosingStopsThePackagesProcessesOnly) {
  m_.winsim({"process-add", "5000", k_app_image});
  m_.winsim({"process-add", "5001", "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1\\sub\\Helper.exe"});
  m_.winsim({"process-add", "5002", "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.2.3.4_x64__otherpublisher\\Fake.exe"});
  m_.winsim({"process-add", "5003", "C:\\Tools\\Quillon.exe"});
  ASSERT_TRUE(install::close_running_app());
  EXPECT_EQ(pids(), (std::vector<std::uint32_t>{4, 3100, 5002, 5003}));
  EXPECT_EQ(journal().back()["script"], install::k_close_app_script);
}

TEST_F(RunningApp, ClosingWithNothingToStopSucceeds) {
  EXPECT_TRUE(install::close_running_app());
  EXPECT_EQ(calls(), (std::vector<std::string>{"stop-app-processes"}));
}

TEST_F(RunningApp, AFailedStopIsStopFailedWithPowerShellsWords) {
  m_.winsim({"process-add", "5000", k_app_image});
  m_.winsim({"put", "processes.json", "/processes/2/protected", "true"});
  auto error = install::close_running_app();
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().code, "STOP_FAILED");
  EXPECT_EQ(error.error().message, "Could not close Quillon");
  EXPECT_EQ(error.error().hint,
            "Stop-Process : Cannot stop process \"Quillon (5000)\" because of the following error: Access is denied");

  m_.winsim({"fail", "stop-app-processes", "1", std::string(300, 'x')});
  EXPECT_EQ(install::close_running_app().error().hint, std::string(200, 'x')) << "the detail is cut to 200 characters";
}

TEST_F(RunningApp, APowerShellThatCannotStartIsReportedAsItself) {
  std::filesystem::remove(m_.root() / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe");
  ::setenv("PATH", "/usr/bin:/bin", 1);
  EXPECT_EQ(install::close_running_app().error().code, "PS_FAILED");
}

}  // namespace
}  // namespace qn
