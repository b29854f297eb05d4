#include "powershell/appx_deployment.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/signed_packages.hpp"
#include "support/sim_machine.hpp"

namespace winsim::powershell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::string_view k_unlock_key = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\AppModelUnlock";
constexpr std::string_view k_policy_key = "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Appx";
const std::string k_old_app = "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1\\Quillon.exe";

class AppxDeployment : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.enter();
    qn::test::trust_signer(m_.root(), qn::test::store_signer());
  }

  fs::path build(const std::string& version, const qn::world::SigningIdentity* signer = &qn::test::store_signer(),
                 std::string arch = "x64") const {
    qn::world::MsixRecipe recipe;
    recipe.version = version;
    recipe.arch = std::move(arch);
    return qn::test::build_package(dir_ / (version + ".msix"), recipe, signer);
  }
  fs::path build(const std::string& file, const qn::world::MsixRecipe& recipe) const {
    return qn::test::build_package(dir_ / file, recipe, &qn::test::store_signer());
  }
  std::expected<void, ScriptReply> add(const fs::path& package, bool force = false) const {
    return add_appx_package(m_.root(), "add-appx-package", package, force);
  }
  // The first line of the failure, which names the HRESULT.
  static std::string first_line(const std::expected<void, ScriptReply>& result) {
    if (result) return "success";
    return result.error().err.substr(0, result.error().err.find("\r\n"));
  }
  static std::string failure(std::string_view hresult, std::string_view text) {
    return "Add-AppxPackage : Deployment failed with HRESULT: " + std::string(hresult) + ", " + std::string(text);
  }
  // The line Windows adds below the first, before the note.
  static std::string second_line(const std::expected<void, ScriptReply>& result) {
    if (result) return "success";
    const std::string& err = result.error().err;
    const auto start = err.find("\r\n") + 2;
    return err.substr(start, err.find("\r\n", start) - start);
  }
  std::vector<std::string> served_registrations() const {
    std::vector<std::string> names;
    const json state = json::parse(qn::test::read_file(m_.root() / "packages.json"));
    for (const auto& package : state["users"]["user"]) {
      if (package["name"] == "Ostrel.Pavik") names.push_back(package["full_name"]);
    }
    return names;
  }
  json registry() const { return json::parse(qn::test::read_file(m_.root() / "registry.json")); }

  qn::test::SimMachine m_;
  fs::path dir_ = m_.root().parent_path() / "pkgs";
};

TEST_F(AppxDeployment, RegistersASignedPackageUnderItsFamily) {
  ASSERT_EQ(first_line(add(build("1.2.3.4"))), "success");
  EXPECT_EQ(served_registrations(), (std::vector<std::string>{"Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"}));
  EXPECT_TRUE(registry().contains(
      "HKU\\user\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository\\"
      "Packages\\Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"));

  // An update replaces the registration, repository key and all; adding it again changes nothing.
  ASSERT_EQ(first_line(add(build("1.3.0.0"))), "success");
  ASSERT_EQ(first_line(add(dir_ / "1.3.0.0.msix")), "success");
  EXPECT_EQ(served_registrations(), (std::vector<std::string>{"Ostrel.Pavik_1.3.0.0_x64__7h3mwtk5r9fe1"}));
  EXPECT_FALSE(registry().contains(
      "HKU\\user\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository\\"
      "Packages\\Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"));

  const auto downgrade = add(dir_ / "1.2.3.4.msix");
  EXPECT_EQ(first_line(downgrade),
            failure("0x80073D06",
                    "The package could not be installed because a higher version of this package is already installed."));
  EXPECT_EQ(downgrade.error().exit_code, 1);
}

TEST_F(AppxDeployment, RefusesPackagesWindowsWouldNotTrust) {
  const qn::world::SignerProfile stranger{.root_subject = "CN=Stranger Root, O=Stranger", .publisher_subject = "CN=S"};
  EXPECT_EQ(first_line(add(build("1.0.0.1", nullptr))),
            failure("0x800B0100", "The app package must be digitally signed for signature validation."));
  EXPECT_EQ(first_line(add(build("1.0.0.2", &qn::test::signer_with(stranger)))),
            failure("0x800B0109", "A certificate chain processed, but terminated in a root certificate which is not "
                                  "trusted by the trust provider."));
  const fs::path tampered = build("1.0.0.3");
  qn::test::tamper_entry(tampered, "AppxBlockMap.xml");
  EXPECT_TRUE(first_line(add(tampered)).starts_with(failure("0x80073CF0", "Package could not be opened. (")));
  qn::test::write_file(dir_ / "junk.msix", "junk");
  EXPECT_EQ(first_line(add(dir_ / "junk.msix")),
            failure("0x80073CF0", "Package could not be opened. (the file is not a zip archive)"));
  EXPECT_EQ(first_line(add(dir_ / "missing.msix")),
            "Add-AppxPackage : Cannot find path '" + (dir_ / "missing.msix").string() + "' because it does not exist.");
  EXPECT_TRUE(served_registrations().empty());
}

TEST_F(AppxDeployment, RefusesWhatDoesNotFitTheMachine) {
  qn::world::MsixRecipe arm64 = qn::test::package_recipe("1.2.3.4", "arm64");
  qn::world::MsixRecipe other_publisher = qn::test::package_recipe("1.2.3.4");
  other_publisher.publisher = std::string(qn::world::k_publisher_dn) + ", O=Ostrel";
  const std::string unpackable_room = "5242880";  // half the package
  const struct {
    std::string name;
    qn::world::MsixRecipe recipe;
    std::string free_on_c;
    std::string first, second;
  } cases[] = {
      {"another processor", arm64, "measure",
       failure("0x80073D10", "The deployment operation failed because the package targets the wrong processor architecture."),
       "NOTE: For additional information, look for [ActivityId] 5f1c2a9e-3b7d-4e60-9a41-0c8d2e7b6f13 in the Event Log "
       "or use the command line Get-AppPackageLog -ActivityID 5f1c2a9e-3b7d-4e60-9a41-0c8d2e7b6f13"},
      {"a publisher that is not the signer", other_publisher, "measure", failure("0x80073CF0", "Package could not be opened."),
       "error 0x8007000B: The app manifest publisher name (" + other_publisher.publisher +
           ") must match the subject name of the signing certificate (" + std::string(qn::world::k_publisher_dn) + ")."},
      {"no room on the system drive", qn::test::package_recipe("1.2.3.4"), unpackable_room,
       failure("0x80070070", "There is not enough space on the disk."),
       "NOTE: For additional information, look for [ActivityId] 5f1c2a9e-3b7d-4e60-9a41-0c8d2e7b6f13 in the Event Log "
       "or use the command line Get-AppPackageLog -ActivityID 5f1c2a9e-3b7d-4e60-9a41-0c8d2e7b6f13"},
  };
  for (const auto& c : cases) {
    m_.winsim({"drive-set", "C", "fixed", c.free_on_c, "."});
    const auto result = add(build(c.name + ".msix", c.recipe));
    EXPECT_EQ(first_line(result), c.first) << c.name;
    EXPECT_EQ(second_line(result), c.second) << c.name;
    EXPECT_TRUE(served_registrations().empty()) << c.name;
  }
}

TEST_F(AppxDeployment, AnArm64MachineRunsX64PackagesFromWindows11On) {
  m_.set_fact("cpu", "arm64");
  const fs::path x64 = build("1.2.3.4");
  m_.set_fact("build", "19045");
  EXPECT_EQ(first_line(add(x64)),
            failure("0x80073D10", "The deployment operation failed because the package targets the wrong processor architecture."));
  m_.set_fact("build", "22000");
  EXPECT_EQ(first_line(add(x64)), "success");
  EXPECT_EQ(first_line(add(build("1.2.3.5", &qn::test::store_signer(), "arm64"))), "success");
}

TEST_F(AppxDeployment, UnpacksOnTheDriveSystemDriveNames) {
  const fs::path package = build("1.2.3.4");
  const auto size = fs::file_size(package);
  m_.winsim({"drive-set", "C", "fixed", std::to_string(size), "."});
  m_.winsim({"drive-set", "D", "fixed", "4096", "."});
  ::setenv("SystemDrive", "D:", 1);
  EXPECT_EQ(first_line(add(package)), failure("0x80070070", "There is not enough space on the disk."));
  ::setenv("SystemDrive", "C:", 1);
  EXPECT_EQ(first_line(add(package)), "success") << "the unpacked files fit in the file's size";

  // Adding the registered package again unpacks nothing.
  m_.winsim({"drive-set", "C", "fixed", "4096", "."});
  EXPECT_EQ(first_line(add(package)), "success");
  // An unreadable drive is not judged.
  m_.winsim({"drive-set", "C", "fixed", "unreadable", "."});
  EXPECT_EQ(first_line(add(build("1.2.3.5"))), "success");
}

TEST_F(AppxDeployment, RecordsTheAppIdsOfTheManifest) {
  ASSERT_EQ(first_line(add(build("1.2.3.4"))), "success");
  const json state = json::parse(qn::test::read_file(m_.root() / "packages.json"));
  json served;
  for (const auto& package : state["users"]["user"]) {
    if (package["name"] == "Ostrel.Pavik") served = package;
  }
  EXPECT_EQ(served["applications"], json::array({"App"}));
}

TEST_F(AppxDeployment, FollowsTheSideloadingPolicy) {
  const fs::path package = build("1.2.3.4");
  const std::string refused = failure(
      "0x80073CFF", "To install this application you need either a Windows developer license or a sideloading-enabled system.");
  const struct {
    std::optional<std::string> policy;
    std::optional<std::string> local;
    bool allowed;
  } cases[] = {{std::nullopt, "0", false}, {"0", "1", false}, {"1", "0", true}, {std::nullopt, "1", true},
               {std::nullopt, std::nullopt, true}};
  for (const auto& c : cases) {
    m_.winsim({"reg-delete", std::string(k_policy_key)});
    m_.winsim({"reg-delete", std::string(k_unlock_key)});
    if (c.policy) m_.winsim({"reg-set", std::string(k_policy_key), "AllowAllTrustedApps", "REG_DWORD", *c.policy});
    if (c.local) m_.winsim({"reg-set", std::string(k_unlock_key), "AllowAllTrustedApps", "REG_DWORD", *c.local});
    EXPECT_EQ(first_line(add(package)), c.allowed ? "success" : refused)
        << "policy " << c.policy.value_or("-") << " local " << c.local.value_or("-");
  }
}

TEST_F(AppxDeployment, NeedsTheDeploymentServices) {
  const fs::path package = build("1.2.3.4");
  const std::string refused = failure("0x80070422",
                                      "The service cannot be started, either because it is disabled or because it has "
                                      "no enabled devices associated with it.");
  m_.winsim({"service-set", "ClipSVC", "disabled"});
  EXPECT_EQ(first_line(add(package)), refused);
  m_.winsim({"service-set", "ClipSVC", "demand"});
  m_.winsim({"service-delete", "AppXSvc"});
  EXPECT_EQ(first_line(add(package)), refused);
  m_.winsim({"service-set", "AppXSvc", "auto"});
  EXPECT_EQ(first_line(add(package)), "success");
}

TEST_F(AppxDeployment, AnUpdateClosesTheRunningAppOnlyWhenAllowed) {
  m_.winsim({"appx-register", "Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1"});
  m_.winsim({"process-add", "7000", k_old_app});
  m_.winsim({"process-add", "7001", "C:\\Program Files\\WindowsApps\\Other.App_1.0.0.0_x64__7h3mwtk5r9fe1\\o.exe"});
  const fs::path package = build("1.2.3.4");
  EXPECT_EQ(first_line(add(package)),
            failure("0x80073D02", "The package could not be installed because resources it modifies are currently in use."));
  EXPECT_EQ(served_registrations(), (std::vector<std::string>{"Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1"}));

  ASSERT_EQ(first_line(add(package, true)), "success");
  EXPECT_EQ(served_registrations(), (std::vector<std::string>{"Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"}));
  std::vector<unsigned> pids;
  const json processes = json::parse(qn::test::read_file(m_.root() / "processes.json"));
  for (const auto& process : processes["processes"]) {
    pids.push_back(process["pid"]);
  }
  EXPECT_EQ(pids, (std::vector<unsigned>{4, 3100, 7001})) << "only the app's own process was closed";
}

TEST_F(AppxDeployment, AFirstInstallDoesNotCareWhatRuns) {
  m_.winsim({"process-add", "7000", k_old_app});
  EXPECT_EQ(first_line(add(build("1.2.3.4", &qn::test::store_signer(), "neutral"))), "success");
  EXPECT_EQ(served_registrations(), (std::vector<std::string>{"Ostrel.Pavik_1.2.3.4_neutral__7h3mwtk5r9fe1"}));
}

}  // namespace
}  // namespace winsim::powershell
