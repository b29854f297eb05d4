/*
 * Checks how the installer decides whether the packaged app is running. The scan reads a process
 * snapshot and answers running, not_running or undetermined, optionally restricted to one session;
 * count_running_app takes that answer and falls back to a PowerShell count when there is no
 * snapshot. The tests plant processes in a simulated machine, break the snapshot or the shell, and
 * read the machine's call journal to see which route was taken.
 */
#include "install/app_processes.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "install_fixture.hpp"

namespace qn {
namespace {

constexpr const char* k_app_image = "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1\\Quillon.exe";

class AppProcesses : public test::InstallTest {
 protected:
  void add(const std::string& pid, const std::string& image, const std::string& session = "1") {
    m_.winsim({"process-add", pid, image, session});
  }
  void break_snapshot() { m_.winsim({"put", "processes.json", "/snapshot_fails", "true"}); }
};

TEST(CountAppProcessesScript, IsTheOneLinePipeline) {
  // The @( ) wrapper makes the result an array, so .Count is a number for zero or one match as
  // well. The text is pinned in full, so an edit to the pipeline has to be made here too.
  EXPECT_EQ(install::k_count_app_processes_script,
            "@(Get-Process -ErrorAction SilentlyContinue | Where-Object { $_.Path -like "
            "'*\\WindowsApps\\Ostrel.Pavik_*' }).Count");
}

TEST_F(AppProcesses, AFreshMachineRunsNoApp) {
  // The first argument turns the session restriction on and the second is the session it asks for;
  // with false, the tests pass 0.
  EXPECT_EQ(install::scan_app_processes(false, 0), install::RunningState::not_running);
  EXPECT_EQ(install::scan_app_processes(true, 1), install::RunningState::not_running);
}

TEST_F(AppProcesses, AnImageUnderThePackageFolderIsFoundIgnoringCase) {
  add("5000", "C:\\PROGRAM FILES\\WINDOWSAPPS\\OSTREL.PAVIK_1.2.3.4_X64__7H3MWTK5R9FE1\\QUILLON.EXE");
  EXPECT_EQ(install::scan_app_processes(false, 0), install::RunningState::running);
  EXPECT_EQ(install::scan_app_processes(true, 1), install::RunningState::running);
}

TEST_F(AppProcesses, ProcessesThatCannotBeReadOrBelongToTheKernelAreSkipped) {
  add("4", k_app_image);
  add("5000", k_app_image);
  // The pointer picks the process by its zero-based position in the list, not by its pid, so it
  // shifts if the machine starts out with more or fewer processes.
  m_.winsim({"put", "processes.json", "/processes/2/access_denied", "true"});
  EXPECT_EQ(install::scan_app_processes(false, 0), install::RunningState::not_running);
}

TEST_F(AppProcesses, TheSessionRestrictionNeedsTheSessionAndThePackageFolder) {
  struct Case {
    std::string image;
    std::string session;
    install::RunningState restricted;
  };
  const Case cases[] = {
      {k_app_image, "2", install::RunningState::not_running},  // another user's logon session
      {"C:\\Program Files\\WindowsApps\\Ostrel.Pavik_broken\\Quillon.exe", "1", install::RunningState::not_running},
      {"C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.2.3_x64__7h3mwtk5r9fe1\\Quillon.exe", "1",
       install::RunningState::not_running},
      {k_app_image, "1", install::RunningState::running},
  };
  for (const auto& c : cases) {
    // A new machine for each row, so that a process planted by an earlier row cannot answer for
    // this one.
    test::SimMachine machine;
    machine.enter();
    machine.winsim({"process-add", "5000", c.image, c.session});
    EXPECT_EQ(install::scan_app_processes(false, 0), install::RunningState::running) << c.image;
    EXPECT_EQ(install::scan_app_processes(true, 1), c.restricted) << c.image << " in session " << c.session;
  }
}

TEST_F(AppProcesses, AProcessWithoutAReadableSessionDoesNotCountUnderTheRestriction) {
  add("5000", k_app_image);
  // A null session matches no requested session, so a process in the right folder is still left
  // out.
  m_.winsim({"put", "processes.json", "/processes/2/session", "null"});
  EXPECT_EQ(install::scan_app_processes(true, 1), install::RunningState::not_running);
}

TEST_F(AppProcesses, NoSnapshotIsUndetermined) {
  break_snapshot();
  // A failed snapshot must stay distinct from not_running, or a caller would take "could not look"
  // for "nothing is running".
  EXPECT_EQ(install::scan_app_processes(false, 0), install::RunningState::undetermined);
  EXPECT_EQ(install::scan_app_processes(true, 1), install::RunningState::undetermined);
}

TEST_F(AppProcesses, CountingAnswersFromTheSnapshotWithoutPowerShell) {
  EXPECT_EQ(install::count_running_app(), install::RunningState::not_running);
  add("5000", k_app_image);
  EXPECT_EQ(install::count_running_app(), install::RunningState::running);
  // An empty journal shows that both answers, the negative one included, came without starting
  // PowerShell.
  EXPECT_TRUE(calls().empty());
}

TEST_F(AppProcesses, WithoutASnapshotPowerShellCounts) {
  break_snapshot();
  // A count of zero is a real answer and gives not_running, unlike a count that could not be had.
  EXPECT_EQ(install::count_running_app(), install::RunningState::not_running);
  add("5000", k_app_image);
  add("5001", k_app_image);
  // Another version, image and session: the script's filter looks at the folder prefix alone.
  add("5002", "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_2.0.0.0_x64__7h3mwtk5r9fe1\\Helper.exe", "2");
  EXPECT_EQ(install::count_running_app(), install::RunningState::running);
  EXPECT_EQ(calls(), (std::vector<std::string>{"count-app-processes", "count-app-processes"}));
  // Index 1 is the second run, the one that saw the three processes.
  EXPECT_EQ(journal()[1]["script"], install::k_count_app_processes_script);
}

TEST_F(AppProcesses, AFailedOrMissingCountIsUndetermined) {
  break_snapshot();
  add("5000", k_app_image);
  m_.winsim({"fail", "count-app-processes", "1"});
  EXPECT_EQ(install::count_running_app(), install::RunningState::undetermined) << "an empty output is no count";
  EXPECT_EQ(install::count_running_app(), install::RunningState::running) << "the failure was for one call only";

  // With the executable gone and PATH cut down to plain system folders, no PowerShell can be found
  // by either way, so both sources of an answer are lost.
  std::filesystem::remove(m_.root() / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe");
  ::setenv("PATH", "/usr/bin:/bin", 1);
  EXPECT_EQ(install::count_running_app(), install::RunningState::undetermined);
}

}  // namespace
}  // namespace qn
