#include "state/drives.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/process.hpp"
#include "support/sim_machine.hpp"

namespace winsim {
namespace {

using nlohmann::json;

json drives(const qn::test::SimMachine& m) { return json::parse(qn::test::read_file(m.root() / "drives.json")); }

TEST(WinsimDrives, AFreshMachineHasTheSystemDriveCOverItsOwnFolder) {
  qn::test::SimMachine m;
  EXPECT_EQ(drives(m), (json{{"C", {{"type", "fixed"}, {"root", "."}}}}));
  qn::test::ProcessRecipe recipe;
  recipe.argv = {QN_WINSIM_EXE, "env", m.root().string()};
  EXPECT_NE(qn::test::run_process(recipe).out.find("export SystemDrive='C:'\n"), std::string::npos);
}

TEST(WinsimDrives, DriveSetWritesTheEntryAndRefusesWhatDoesNotFit) {
  qn::test::SimMachine m;
  ASSERT_TRUE(set_drive(m.root(), "d", "fixed", "2147483648", "Volumes/D"));
  ASSERT_TRUE(set_drive(m.root(), "E:", "removable", "measure", ""));
  ASSERT_TRUE(set_drive(m.root(), "F", "cdrom", "unreadable", ""));
  EXPECT_EQ(drives(m)["D"], (json{{"type", "fixed"}, {"free", 2147483648u}, {"root", "Volumes/D"}}));
  EXPECT_EQ(drives(m)["E"], (json{{"type", "removable"}}));
  EXPECT_EQ(drives(m)["F"], (json{{"type", "cdrom"}, {"free", "unreadable"}}));

  struct Case {
    const char* letter;
    const char* type;
    const char* free;
  };
  for (const Case& c : {Case{"DD", "fixed", "1"}, Case{"1", "fixed", "1"}, Case{"D", "floppy", "1"},
                        Case{"D", "fixed", "-1"}, Case{"D", "fixed", "1 GiB"}, Case{"D", "fixed", ""}}) {
    EXPECT_FALSE(set_drive(m.root(), c.letter, c.type, c.free, "")) << c.letter << " " << c.type << " " << c.free;
  }
  ASSERT_TRUE(delete_drive(m.root(), "D"));
  EXPECT_FALSE(drives(m).contains("D"));
}

}  // namespace
}  // namespace winsim
