#include "powershell/add_package_script.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "install/user_registration.hpp"
#include "support/signed_packages.hpp"
#include "support/sim_machine.hpp"

namespace winsim::powershell {
namespace {

namespace fs = std::filesystem;

class AddPackageScript : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.enter();
    qn::test::trust_signer(m_.root(), qn::test::store_signer());
    qn::world::MsixRecipe recipe;
    recipe.version = "1.2.3.4";
    qn::test::build_package(package_, recipe, &qn::test::store_signer());
  }

  ScriptReply run(bool force, std::string_view version, bool expected) const {
    return add_package_for_user(ScriptCall{m_.root(), qn::install::add_package_script(package_, force, version, expected)});
  }
  std::vector<std::string> served_registrations() const {
    std::vector<std::string> names;
    const auto state = nlohmann::json::parse(qn::test::read_file(m_.root() / "packages.json"));
    for (const auto& package : state["users"]["user"]) {
      if (package["name"] == "Ostrel.Pavik") names.push_back(package["full_name"]);
    }
    return names;
  }

  qn::test::SimMachine m_;
  fs::path package_ = m_.root().parent_path() / "pkgs" / "it's $a `b` [c].msix";
};

TEST_F(AddPackageScript, RegistersAndPrintsTheNewestRegisteredVersion) {
  for (bool force : {false, true}) {
    const ScriptReply reply = run(force, "1.2.3.4", false);
    EXPECT_EQ(reply.exit_code, 0) << reply.err;
    EXPECT_EQ(reply.out, "1.2.3.4\r\n");
    EXPECT_EQ(reply.err, "");
  }
  EXPECT_EQ(served_registrations(), (std::vector<std::string>{"Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"}));
}

TEST_F(AddPackageScript, ThePreCheckAnswersBeforeAnythingIsInstalled) {
  EXPECT_EQ(run(false, "1.2.3.4", true).out, "REGISTRATION_CHANGED\r\n");
  EXPECT_TRUE(served_registrations().empty());

  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  EXPECT_EQ(run(false, "1.2.3.4", true).out, "CURRENT\r\n");
  EXPECT_EQ(run(true, "1.2.3", true).out, "NEWER\r\n") << "[version] 1.2.3.4 is above 1.2.3";

  m_.winsim({"put", "packages.json", "/users/user", "[]"});
  m_.winsim({"appx-register", "Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1"});
  const ScriptReply updated = run(false, "1.2.3.4", true);
  EXPECT_EQ(updated.exit_code, 0) << updated.err;
  EXPECT_EQ(updated.out, "1.2.3.4\r\n");
  EXPECT_EQ(served_registrations(), (std::vector<std::string>{"Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"}));
}

TEST_F(AddPackageScript, AVersionThatIsNoSystemVersionStopsTheScript) {
  m_.winsim({"appx-register", "Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1"});
  const ScriptReply reply = run(false, "1", true);
  EXPECT_EQ(reply.exit_code, 1);
  EXPECT_NE(reply.err.find("Cannot convert value \"1\" to type \"System.Version\""), std::string::npos) << reply.err;
  EXPECT_EQ(served_registrations(), (std::vector<std::string>{"Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1"}));
}

TEST_F(AddPackageScript, AFailedDeploymentPrintsNoVersion) {
  m_.winsim({"reg-set", "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Appx", "AllowAllTrustedApps", "REG_DWORD", "0"});
  const ScriptReply reply = run(false, "1.2.3.4", false);
  EXPECT_EQ(reply.exit_code, 1);
  EXPECT_EQ(reply.out, "");
  EXPECT_NE(reply.err.find("HRESULT: 0x80073CFF"), std::string::npos);
}

TEST_F(AddPackageScript, RefusesAnotherForm) {
  const std::string script = qn::install::add_package_script(package_, false, "1.2.3.4", false);
  for (const std::string& other : {script + "\n", "  " + script, [&] {
         std::string changed = script;
         changed.replace(changed.find("Write-Output $registered.Version"), 32, "$registered.Version");
         return changed;
       }()}) {
    const ScriptReply reply = add_package_for_user(ScriptCall{m_.root(), other});
    EXPECT_EQ(reply.exit_code, 1);
    EXPECT_NE(reply.err.find("winsim powershell.exe: the script looks like add-appx-package"), std::string::npos);
  }
  EXPECT_TRUE(served_registrations().empty());
}

}  // namespace
}  // namespace winsim::powershell
