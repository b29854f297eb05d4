/*
 * Checks the free space reported for simulated drives and for real folders. Drive letters and
 * folders of the simulated machine are answered from its drive settings, and other folders are
 * measured on the real disk.
 */
#include "platform/disk_space.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "support/sim_machine.hpp"

namespace qn::platform {
namespace {

namespace fs = std::filesystem;

TEST(FreeDiskSpace, SimulatedDrivesAnswerForTheirRootsAndTheirFolders) {
  test::SimMachine m;
  m.enter();
  fs::create_directories(m.root() / "Volumes" / "D" / "pkgs");
  m.winsim({"drive-set", "C", "fixed", "3221225472", "."});
  // D's folder lies inside C's, which is the machine root. A path under Volumes/D must therefore
  // report D's 2147483648 and not C's 3221225472.
  m.winsim({"drive-set", "D", "fixed", "2147483648", "Volumes/D"});
  m.winsim({"drive-set", "F", "fixed", "4294967296"});
  m.winsim({"drive-set", "G", "fixed", "unreadable", "."});
  m.winsim({"drive-set", "H", "fixed", "measure"});

  struct Case {
    fs::path folder;
    std::optional<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"C:\\", 3221225472},
      {m.local_app_data(), 3221225472},
      {m.root() / "Volumes" / "D" / "pkgs", 2147483648},
      {"d:/pkgs", 2147483648},
      {"D:\\missing", std::nullopt},  // GetDiskFreeSpaceExW fails for a folder that is not there
      {m.root() / "no-such-folder", std::nullopt},
      {"F:\\", 4294967296},
      {"F:\\sub", std::nullopt},  // F holds no folder of this machine
      {"G:\\", std::nullopt},
      {"H:\\", std::nullopt},  // nothing to measure
      {"Q:\\", std::nullopt},
      {"D:\\..\\..", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(free_disk_space(c.folder), c.expected) << c.folder;
}

TEST(FreeDiskSpace, FoldersOutsideEveryDriveAreMeasured) {
  test::SimMachine m;
  m.enter();
  const test::TempDir elsewhere;
  EXPECT_TRUE(free_disk_space(elsewhere.path()).has_value());
  EXPECT_TRUE(free_disk_space(m.root()).has_value()) << "drive C is measured by default";
  ::unsetenv("QNSIM_ROOT");
  // With the variable gone, real folders are still measured, but a drive letter no longer leads
  // anywhere.
  EXPECT_TRUE(free_disk_space(elsewhere.path()).has_value());
  EXPECT_FALSE(free_disk_space(elsewhere.path() / "missing").has_value());
  EXPECT_FALSE(free_disk_space("C:\\").has_value());
}

}  // namespace
}  // namespace qn::platform
