/*
 * Checks how the installed version is read from the per-user package repository in the registry,
 * where each registered package is a subkey named after its full name. The scan picks out this
 * app's subkeys, parses their names and reports the newest version, absent, or undetermined when
 * the repository itself gives no usable picture. Tests shape a simulated registry first and then
 * scan it.
 */
#include "install/appmodel_repository.hpp"

#include <nlohmann/json.hpp>

#include "install/served_package.hpp"
#include "install_fixture.hpp"

namespace qn {
namespace {

using Kind = install::RepositoryScan::Kind;

class AppModelRepository : public test::InstallTest {
 protected:
  // The subkey comes into being through a value set below it; the tests vary the name and keep the
  // value the same.
  void add_subkey(const std::string& name) {
    m_.winsim({"reg-set", "HKCU\\" + std::string(install::k_appmodel_repository_key) + "\\" + name, "PackageRootFolder",
               "REG_SZ", "C:\\x"});
  }
};

TEST_F(AppModelRepository, OtherPackagesOnlyIsAbsent) {
  EXPECT_EQ(install::scan_appmodel_repository(), (install::RepositoryScan{Kind::absent, ""}));
}

TEST_F(AppModelRepository, TheGreatestVersionWinsAndTheFirstWinsATie) {
  add_subkey("Ostrel.Pavik_1.2.9.0_x64__7h3mwtk5r9fe1");
  add_subkey("Ostrel.Pavik_1.2.10.0_x64__7h3mwtk5r9fe1");
  EXPECT_EQ(install::scan_appmodel_repository(), (install::RepositoryScan{Kind::newest, "1.2.10.0"}));
  // Equal by number to 1.2.10.0 and enumerated before it, so it is the one kept.
  add_subkey("ostrel.pavik_01.2.10.0_arm64__7h3mwtk5r9fe1");
  // The version comes back as spelled in the key, leading zero included. Neither the lower-case
  // name nor the arm64 part keeps the subkey out.
  EXPECT_EQ(install::scan_appmodel_repository(), (install::RepositoryScan{Kind::newest, "01.2.10.0"}));
}

TEST_F(AppModelRepository, RegisteringThroughTheMachineWritesTheSubkey) {
  m_.winsim({"appx-register", "Ostrel.Pavik_2.0.0.1_x64__7h3mwtk5r9fe1"});
  EXPECT_EQ(install::scan_appmodel_repository(), (install::RepositoryScan{Kind::newest, "2.0.0.1"}));
}

TEST_F(AppModelRepository, IsTheRepositoryOfTheUserItRunsAs) {
  m_.winsim({"appx-register", "Ostrel.Pavik_2.0.0.1_x64__7h3mwtk5r9fe1", "guest"});
  EXPECT_EQ(install::scan_appmodel_repository(), (install::RepositoryScan{Kind::absent, ""})) << "the guest's registration is not ours";
  ::setenv("QNSIM_USER", "guest", 1);
  EXPECT_EQ(install::scan_appmodel_repository(), (install::RepositoryScan{Kind::newest, "2.0.0.1"}));
  ::unsetenv("QNSIM_USER");
}

TEST_F(AppModelRepository, KeptNamesThatDoNotParseAreAbsent) {
  add_subkey("OSTREL.PAVIK_garbage");
  // Well formed, but its last part is another publisher's id, so it is not this app.
  add_subkey("Ostrel.Pavik_1.2.3.4_x64__8wekyb3d8bbwe");
  EXPECT_EQ(install::scan_appmodel_repository(), (install::RepositoryScan{Kind::absent, ""}));
}

TEST_F(AppModelRepository, AnEmptyOrUnreadableRepositoryIsUndetermined) {
  const std::string key = "HKCU\\" + std::string(install::k_appmodel_repository_key);
  // These two are the other packages a new machine has; with them gone the key holds no subkey at
  // all. An empty repository is taken as unreadable, not as proof that the app is absent.
  m_.winsim({"reg-delete", key + "\\Microsoft.WindowsStore_22312.1401.3.0_x64__8wekyb3d8bbwe"});
  m_.winsim({"reg-delete", key + "\\Microsoft.DesktopAppInstaller_1.21.3482.0_x64__8wekyb3d8bbwe"});
  m_.winsim({"reg-set", key, "Marker", "REG_SZ", "kept so that the key itself exists"});
  EXPECT_EQ(install::scan_appmodel_repository(), (install::RepositoryScan{Kind::undetermined, ""}));

  m_.winsim({"reg-delete", key});
  EXPECT_EQ(install::scan_appmodel_repository(), (install::RepositoryScan{Kind::undetermined, ""})) << "no key at all";

  add_subkey("Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1");
  // A matching subkey is there, but access to its parent is denied, so the answer must be neither
  // newest nor absent.
  m_.winsim({"put", "registry.json", "/HKU\\user\\" + std::string(install::k_appmodel_repository_key) + "/@access", "\"denied\""});
  EXPECT_EQ(install::scan_appmodel_repository(), (install::RepositoryScan{Kind::undetermined, ""}));
}

}  // namespace
}  // namespace qn
