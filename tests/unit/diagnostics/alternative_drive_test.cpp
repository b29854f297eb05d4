#include "diagnostics/alternative_drive.hpp"

#include <gtest/gtest.h>

#include "support/sim_machine.hpp"

namespace qn {
namespace {

constexpr std::uint64_t k_gib = 1ull << 30;

class AlternativeDrive : public ::testing::Test {
 protected:
  AlternativeDrive() { m_.enter(); }
  void drive(const std::string& letter, const std::string& type, std::uint64_t free) const {
    m_.winsim({"drive-set", letter, type, std::to_string(free)});
  }
  test::SimMachine m_;
};

TEST_F(AlternativeDrive, TheFixedDriveWithTheMostRoomWinsAndTheLaterLetterOnATie) {
  m_.winsim({"drive-set", "C", "fixed", std::to_string(3 * k_gib), "."});
  drive("D", "fixed", 2 * k_gib);
  drive("E", "removable", 64 * k_gib);
  drive("F", "fixed", 4 * k_gib);
  drive("G", "fixed", 4 * k_gib);
  EXPECT_EQ(diagnostics::find_alternative_drive(m_.local_app_data()), "G:\\Quillon-Downloads");

  drive("H", "fixed", 5 * k_gib);
  EXPECT_EQ(diagnostics::find_alternative_drive(m_.local_app_data()), "H:\\Quillon-Downloads");
  EXPECT_EQ(diagnostics::find_alternative_drive("H:\\Quillon"), "G:\\Quillon-Downloads") << "never the path's own drive";
}

TEST_F(AlternativeDrive, DrivesThatDoNotQualify) {
  drive("D", "fixed", 4 * k_gib - k_gib / 100);  // 3.99 GiB
  drive("E", "remote", 10 * k_gib);
  drive("F", "cdrom", 10 * k_gib);
  m_.winsim({"drive-set", "G", "fixed", "unreadable"});
  EXPECT_EQ(diagnostics::find_alternative_drive(m_.local_app_data()), std::nullopt);
  EXPECT_EQ(diagnostics::probe_fixed_drive('D'), std::nullopt);
  EXPECT_EQ(diagnostics::probe_fixed_drive('Q'), std::nullopt);

  drive("E", "fixed", 10 * k_gib);
  EXPECT_EQ(diagnostics::probe_fixed_drive('E'), (diagnostics::DriveCandidate{.free = 10 * k_gib, .folder = "E:\\Quillon-Downloads"}));
}

}  // namespace
}  // namespace qn
