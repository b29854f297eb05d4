/*
 * Checks the simulated drive letters: which exist, what type each has, and how a folder on the
 * host is written as a Windows path. A path on no drive comes back unchanged, as does one when no
 * machine is simulated.
 */
#include "platform/drives.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "support/sim_machine.hpp"

namespace qn::platform {
namespace {

namespace fs = std::filesystem;

TEST(Drives, AFreshMachineHasDriveCHoldingTheMachineFolder) {
  test::SimMachine m;
  m.enter();
  // Bit 0 stands for A, so C is bit 2 and the mask is 4.
  EXPECT_EQ(logical_drives(), 1u << 2);
  EXPECT_EQ(drive_type("C:\\"), DriveType::fixed);
  EXPECT_EQ(drive_type("D:\\"), DriveType::no_root_dir);
  EXPECT_EQ(system_path_text(m.local_app_data() / "org.vemnu.quillon-installer"),
            "C:\\Users\\user\\AppData\\Local\\org.vemnu.quillon-installer");
  EXPECT_EQ(system_path_text(m.root()), "C:\\");
  EXPECT_EQ(system_path_text("/elsewhere/x"), "/elsewhere/x") << "a folder on no drive keeps its text";
  EXPECT_EQ(system_path_text("relative/x"), "relative/x");
}

TEST(Drives, DrivesCarryTheirTypesAndTheDeepestRootNamesAFolder) {
  test::SimMachine m;
  m.enter();
  m.winsim({"drive-set", "D", "fixed", "2147483648", "Volumes/D"});
  // The letter may be given in lower case or, as for Z below, with a colon; both forms set the bit
  // of the same upper-case letter.
  m.winsim({"drive-set", "e", "removable", "measure"});
  m.winsim({"drive-set", "Z:", "remote", "unreadable"});
  EXPECT_EQ(logical_drives(), (1u << 2) | (1u << 3) | (1u << 4) | (1u << 25));
  EXPECT_EQ(drive_type("E:\\"), DriveType::removable);
  EXPECT_EQ(drive_type("z:/"), DriveType::remote);
  EXPECT_EQ(drive_type("E:\\sub"), DriveType::no_root_dir) << "only a root names a drive";
  // The folder is below both C's root and D's, and the deeper root wins. The empty last component
  // adds a trailing separator, which the result drops.
  EXPECT_EQ(system_path_text(m.root() / "Volumes" / "D" / "pkgs" / ""), "D:\\pkgs");
  EXPECT_EQ(system_path_text(m.root() / "Volumes" / "Dx"), "C:\\Volumes\\Dx") << "roots match whole components";

  m.winsim({"drive-delete", "E"});
  EXPECT_EQ(drive_type("E:\\"), DriveType::no_root_dir);
}

TEST(Drives, WithoutASimulatedMachineThereAreNoDriveLetters) {
  ::unsetenv("QNSIM_ROOT");
  EXPECT_EQ(logical_drives(), 0u);
  EXPECT_EQ(drive_type("C:\\"), DriveType::no_root_dir);
  EXPECT_EQ(system_path_text("/tmp/x"), "/tmp/x");
}

}  // namespace
}  // namespace qn::platform
