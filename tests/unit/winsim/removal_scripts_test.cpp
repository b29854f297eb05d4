#include "powershell/removal_scripts.hpp"

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "install/uninstall_scripts.hpp"
#include "state/processes.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"

namespace winsim::powershell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class RemovalScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.enter();
    ::setenv("QNSIM_ELEVATED", "1", 1);
  }
  ScriptReply run(ScriptHandler handler, std::string_view text) { return handler(ScriptCall{m_.root(), text}); }
  json state(const std::string& file) const { return json::parse(qn::test::read_file(m_.root() / file)); }
  fs::path data_folder(const fs::path& root) const { return root / "Packages" / "Ostrel.Pavik_7h3mwtk5r9fe1"; }
  qn::test::SimMachine m_;
};

TEST_F(RemovalScripts, RemovesTheFamilyForEveryAccountAndTheProvisionedCopiesByPattern) {
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1", "guest"});
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_x64__otherpublisher", "guest"});
  m_.winsim({"appx-provision", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  m_.winsim({"appx-provision", "Ostrel.Pavik_1.2.3.4_arm64__7h3mwtk5r9fe1"});
  m_.winsim({"appx-provision", "Ostrel.Pavik.Beta_1.0.0.0_x64__otherpublisher"});

  auto reply = run(remove_app_packages, qn::install::k_removal_script);
  EXPECT_EQ(reply.exit_code, 0) << reply.err;
  EXPECT_EQ(reply.out, "REMOVED\r\n");
  const json packages = state("packages.json");
  EXPECT_EQ(packages["users"]["user"].size(), 2u) << "the system packages";
  ASSERT_EQ(packages["users"]["guest"].size(), 1u);
  EXPECT_EQ(packages["users"]["guest"][0]["publisher_id"], "otherpublisher");
  ASSERT_EQ(packages["provisioned"].size(), 1u);
  EXPECT_EQ(packages["provisioned"][0]["name"], "Ostrel.Pavik.Beta");
  const json registry = state("registry.json");
  for (const auto& [key, value] : registry.items()) EXPECT_FALSE(key.ends_with("__7h3mwtk5r9fe1")) << key;
  EXPECT_TRUE(registry.contains("HKU\\guest\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\"
                                "CurrentVersion\\AppModel\\Repository\\Packages\\Ostrel.Pavik_1.2.3.4_x64__otherpublisher"))
      << "the guest keeps the other publisher's package and its repository key";
}

TEST_F(RemovalScripts, RemovingForAllUsersNeedsAnAdministrator) {
  ::unsetenv("QNSIM_ELEVATED");
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  auto reply = run(remove_app_packages, qn::install::k_removal_script);
  EXPECT_EQ(reply.exit_code, 1);
  EXPECT_EQ(reply.err, "Get-AppxPackage : The requested operation requires elevation.\r\n");
  EXPECT_EQ(state("packages.json")["users"]["user"].size(), 3u);
}

TEST_F(RemovalScripts, TheSandboxServiceIsDeletedThroughScExe) {
  EXPECT_EQ(run(remove_sandbox_service, qn::install::k_sandbox_service_script).exit_code, 0) << "no service, nothing to do";
  m_.winsim({"service-set", "PavikSandboxService.Ostrel.Pavik", "demand", "running"});
  auto reply = run(remove_sandbox_service, qn::install::k_sandbox_service_script);
  EXPECT_EQ(reply.exit_code, 0) << reply.out << reply.err;
  EXPECT_EQ(reply.out, "[SC] DeleteService SUCCESS\r\n");
  EXPECT_FALSE(state("registry.json").contains("HKLM\\SYSTEM\\CurrentControlSet\\Services\\PavikSandboxService.Ostrel.Pavik"));
  EXPECT_FALSE(state("services.json").contains("PavikSandboxService.Ostrel.Pavik"));
  const std::string journal = qn::test::read_file(m_.root() / "journal.jsonl");
  EXPECT_NE(journal.find(R"("argv":["delete","PavikSandboxService.Ostrel.Pavik"])"), std::string::npos) << journal;

  m_.winsim({"service-set", "PavikSandboxService.Ostrel.Pavik", "demand", "running"});
  ::unsetenv("QNSIM_ELEVATED");
  reply = run(remove_sandbox_service, qn::install::k_sandbox_service_script);
  EXPECT_EQ(reply.exit_code, 1) << "sc.exe failed, so the script exits with 1";
  EXPECT_EQ(reply.out, "[SC] OpenService FAILED 5:\r\n\r\nAccess is denied.\r\n\r\n");
}

TEST_F(RemovalScripts, TheAppDataFolderOfTheRootIsDeleted) {
  const fs::path own = data_folder(m_.local_app_data());
  fs::create_directories(own / "LocalState");
  qn::test::write_file(own / "LocalState" / "x", "x");
  auto reply = run(remove_app_data, qn::install::app_data_script("$env:LOCALAPPDATA"));
  EXPECT_EQ(reply.exit_code, 0) << reply.err;
  EXPECT_FALSE(fs::exists(own));

  qn::test::TempDir other;
  const fs::path root = other.path() / "O'Brien";
  fs::create_directories(data_folder(root).parent_path());
  qn::test::write_file(data_folder(root), "a file where the folder should be");
  reply = run(remove_app_data, qn::install::app_data_script(qn::install::app_data_root_expression(root)));
  EXPECT_EQ(reply.exit_code, 0) << reply.err;
  EXPECT_FALSE(fs::exists(data_folder(root)));
  EXPECT_EQ(run(remove_app_data, qn::install::app_data_script(qn::install::app_data_root_expression(root))).exit_code, 0)
      << "nothing there is nothing to do";
}

TEST_F(RemovalScripts, ALinkAtTheDataPathIsRefusedEvenWhenItDangles) {
  qn::test::TempDir outside;
  const fs::path own = data_folder(m_.local_app_data());
  fs::create_directories(own.parent_path());
  fs::create_directory_symlink(outside.path() / "gone", own);
  auto reply = run(remove_app_data, qn::install::app_data_script("$env:LOCALAPPDATA"));
  EXPECT_EQ(reply.exit_code, 1);
  EXPECT_EQ(reply.err, "App data path is a link\r\n");
  EXPECT_TRUE(fs::is_symlink(own));
}

TEST_F(RemovalScripts, AFileAProcessRunsFromStaysUntilTheProcessEnds) {
  const fs::path own = data_folder(m_.local_app_data());
  fs::create_directories(own / "LocalCache" / "Helper");
  fs::create_directories(own / "LocalState");
  qn::test::write_file(own / "LocalState" / "db.sqlite", "chats");
  qn::test::write_file(own / "LocalCache" / "Helper" / "QuillonHelper.exe", "helper program");
  SimProcess helper;
  helper.pid = 6100;
  helper.image = "C:\\Users\\user\\AppData\\Local\\Packages\\Ostrel.Pavik_7h3mwtk5r9fe1\\LocalCache\\Helper\\"
                 "quillonhelper.EXE";
  ASSERT_TRUE(add_process(m_.root(), helper));

  auto reply = run(remove_app_data, qn::install::app_data_script("$env:LOCALAPPDATA"));
  EXPECT_EQ(reply.exit_code, 1);
  EXPECT_EQ(reply.err,
            "Exception calling \"Delete\" with \"2\" argument(s): \"Access to the path 'quillonhelper.EXE' is "
            "denied.\"\r\n");
  EXPECT_EQ(qn::test::read_file(own / "LocalCache" / "Helper" / "QuillonHelper.exe"), "helper program");
  EXPECT_FALSE(fs::exists(own / "LocalState")) << "the rest goes, as Directory.Delete leaves it";

  ASSERT_TRUE(end_processes(m_.root(), [](const SimProcess& process) { return process.pid == 6100; }));
  reply = run(remove_app_data, qn::install::app_data_script("$env:LOCALAPPDATA"));
  EXPECT_EQ(reply.exit_code, 0) << reply.err;
  EXPECT_FALSE(fs::exists(own));
}

TEST_F(RemovalScripts, RefuseOtherForms) {
  const std::string removal(qn::install::k_removal_script);
  const std::string data = qn::install::app_data_script("$env:LOCALAPPDATA");
  const std::pair<ScriptHandler, std::string> cases[] = {
      {remove_app_packages, removal + "\n"},
      {remove_app_packages, removal.substr(0, removal.size() - 10)},
      {remove_app_packages, std::string(qn::install::k_removal_script).replace(removal.find("'Ostrel.Pavik'"), 14, "$name")},
      {remove_sandbox_service, std::string(qn::install::k_sandbox_service_script).replace(
                                   std::string(qn::install::k_sandbox_service_script).rfind("'PavikSandboxService"), 1, "'X")},
      {remove_app_data, qn::install::app_data_script("$env:TEMP")},
      {remove_app_data, qn::install::app_data_script("'C:\\a'") + " "},
      {remove_app_data, data.substr(1)},
  };
  for (const auto& [handler, text] : cases) {
    auto reply = run(handler, text);
    EXPECT_EQ(reply.exit_code, 1) << text;
    EXPECT_NE(reply.err.find("winsim powershell.exe: the script looks like"), std::string::npos) << reply.err;
  }
}

}  // namespace
}  // namespace winsim::powershell
