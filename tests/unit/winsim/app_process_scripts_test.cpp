#include "powershell/app_process_scripts.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_machine.hpp"

namespace winsim::powershell {
namespace {

const std::string k_count =
    "@(Get-Process -ErrorAction SilentlyContinue | Where-Object { $_.Path -like '*\\WindowsApps\\Ostrel.Pavik_*' }).Count";
const std::string k_stop =
    "$ErrorActionPreference = 'Stop'\n"
    "        Get-Process -ErrorAction SilentlyContinue |\n"
    "        Where-Object { $_.Path -like '*\\WindowsApps\\Ostrel.Pavik_*__7h3mwtk5r9fe1\\*' } |\n"
    "        Stop-Process -Force";
const std::string k_app = "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1\\Quillon.exe";

class AppProcessScripts : public ::testing::Test {
 protected:
  ScriptReply count(const std::string& script) { return count_app_processes(ScriptCall{m_.root(), script}); }
  ScriptReply stop(const std::string& script) { return stop_app_processes(ScriptCall{m_.root(), script}); }
  std::vector<unsigned> pids() {
    std::vector<unsigned> list;
    const auto processes = nlohmann::json::parse(qn::test::read_file(m_.root() / "processes.json"));
    for (const auto& p : processes["processes"]) {
      list.push_back(p["pid"].get<unsigned>());
    }
    return list;
  }
  qn::test::SimMachine m_;
};

TEST_F(AppProcessScripts, CountsTheProcessesWhosePathMatches) {
  EXPECT_EQ(count(k_count).out, "0\r\n");
  m_.winsim({"process-add", "5000", k_app});
  m_.winsim({"process-add", "5001", "C:\\PROGRAM FILES\\WINDOWSAPPS\\OSTREL.PAVIK_9.9.9.9_X64__OTHER\\A.EXE", "3"});
  m_.winsim({"process-add", "5002", k_app});
  m_.winsim({"put", "processes.json", "/processes/4/access_denied", "true"});
  auto reply = count(k_count);
  EXPECT_EQ(reply.exit_code, 0);
  EXPECT_EQ(reply.out, "2\r\n") << "the denied process shows no path";
  EXPECT_EQ(reply.err, "");
}

TEST_F(AppProcessScripts, StopsTheMatchingProcesses) {
  m_.winsim({"process-add", "5000", k_app});
  m_.winsim({"process-add", "5001", "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.2.3.4_x64__other\\A.exe"});
  auto reply = stop(k_stop);
  EXPECT_EQ(reply.exit_code, 0) << reply.err;
  EXPECT_EQ(reply.out, "");
  EXPECT_EQ(pids(), (std::vector<unsigned>{4, 3100, 5001}));
}

TEST_F(AppProcessScripts, AProtectedProcessStopsThePipelineAsStopProcessFails) {
  m_.winsim({"process-add", "5000", k_app});
  m_.winsim({"process-add", "5001", k_app});
  m_.winsim({"process-add", "5002", k_app});
  m_.winsim({"put", "processes.json", "/processes/3/protected", "true"});
  auto reply = stop(k_stop);
  EXPECT_EQ(reply.exit_code, 1);
  EXPECT_EQ(reply.err,
            "Stop-Process : Cannot stop process \"Quillon (5001)\" because of the following error: Access is denied\r\n");
  EXPECT_EQ(pids(), (std::vector<unsigned>{4, 3100, 5001, 5002})) << "the one before the refusal is stopped";
}

TEST_F(AppProcessScripts, RefuseScriptsOfAnotherForm) {
  for (const std::string& script : {
           k_count + " ",
           std::string("@(Get-Process | Where-Object { $_.Path -like '*' }).Count"),
           std::string("@(Get-Process -ErrorAction SilentlyContinue | Where-Object { $_.Path -like \"*\" }).Count"),
           std::string("@(Get-Process -ErrorAction SilentlyContinue | Where-Object { $_.Path -like '[a]*' }).Count"),
       }) {
    auto reply = count(script);
    EXPECT_EQ(reply.exit_code, 1) << script;
    EXPECT_NE(reply.err.find("winsim powershell.exe: the script looks like count-app-processes"), std::string::npos)
        << reply.err;
  }
  m_.winsim({"process-add", "5000", k_app});
  std::string altered = k_stop;
  altered.replace(altered.find("        Get-Process"), 8, "    ");
  EXPECT_EQ(stop(altered).exit_code, 1);
  EXPECT_EQ(pids().size(), 3u) << "a misfit stops nothing";
}

}  // namespace
}  // namespace winsim::powershell
