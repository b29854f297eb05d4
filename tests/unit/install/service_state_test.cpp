/*
 * Checks how a service's start setting is read from the simulated registry and turned into text.
 * Tests change the machine through m_.winsim, call read_service_start and compare kind and number
 * together, so the number counts even for kinds that carry none. The text checks at the end need
 * no machine.
 */
#include "install/service_state.hpp"

#include <nlohmann/json.hpp>

#include "install_fixture.hpp"

namespace qn {
namespace {

using Kind = install::ServiceState::Kind;

class ServiceStart : public test::InstallTest {};

TEST_F(ServiceStart, ReadsTheStartValueOfTheServicesKey) {
  struct Case {
    std::vector<std::string> set;
    install::ServiceState state;
  };
  const std::string key = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\TestSvc";
  // The start value is kept for Enabled alone: 3 gives {Enabled, 3}, while 4 gives {Disabled, 0}.
  // Both byte orders of a DWORD are read, but the text "4" or a DWORD holding just the hex data 04
  // ends as Unknown.
  const Case cases[] = {
      {{"reg-set", key, "Start", "REG_DWORD", "3"}, {Kind::Enabled, 3}},
      {{"reg-set", key, "Start", "REG_DWORD", "0"}, {Kind::Enabled, 0}},
      {{"reg-set", key, "Start", "REG_DWORD", "4"}, {Kind::Disabled, 0}},
      {{"reg-set", key, "Start", "REG_DWORD_BIG_ENDIAN", "4"}, {Kind::Disabled, 0}},
      {{"reg-set", key, "Start", "REG_DWORD_BIG_ENDIAN", "2"}, {Kind::Enabled, 2}},
      {{"reg-set", key, "Start", "REG_SZ", "4"}, {Kind::Unknown, 0}},
      {{"reg-set-hex", key, "Start", "REG_DWORD", "04"}, {Kind::Unknown, 0}},
      {{"reg-delete", key, "Start"}, {Kind::Unknown, 0}},
  };
  for (const auto& c : cases) {
    // Writing Type first keeps the key in place, so the reg-delete case tests a missing Start
    // value; a missing key would give Missing instead.
    m_.winsim({"reg-set", key, "Type", "REG_DWORD", "32"});
    m_.winsim(c.set);
    EXPECT_EQ(install::read_service_start("TestSvc"), c.state) << c.set[0] << " " << (c.set.size() > 4 ? c.set[3] : "");
  }
}

TEST_F(ServiceStart, AMissingKeyIsMissingAndARefusedOneUnknown) {
  EXPECT_EQ(install::read_service_start("NoSuchSvc"), (install::ServiceState{Kind::Missing, 0}));
  // The key still exists here, so a refused read must not be taken for an absent service.
  m_.winsim({"put", "registry.json", "/HKLM\\SYSTEM\\CurrentControlSet\\Services\\AppXSvc/@access", "\"denied\""});
  EXPECT_EQ(install::read_service_start("AppXSvc"), (install::ServiceState{Kind::Unknown, 0}));
  EXPECT_EQ(install::read_service_start("clipsvc"), (install::ServiceState{Kind::Enabled, 3})) << "service names ignore case";
}

TEST_F(ServiceStart, ServiceSetAndDeleteChangeTheKey) {
  m_.winsim({"service-set", "AppXSvc", "disabled"});
  EXPECT_EQ(install::read_service_start("AppXSvc"), (install::ServiceState{Kind::Disabled, 0}));
  m_.winsim({"service-delete", "AppXSvc"});
  EXPECT_EQ(install::read_service_start("AppXSvc"), (install::ServiceState{Kind::Missing, 0}));
}

TEST(ServiceStateText, IsTheFormTheLogSummaryPrints) {
  EXPECT_EQ(install::service_state_text({Kind::Enabled, 3}), "Enabled(3)");
  // This is the largest 32-bit value, so the number has to be printed as unsigned; a signed int
  // would show -1.
  EXPECT_EQ(install::service_state_text({Kind::Enabled, 4294967295u}), "Enabled(4294967295)");
  EXPECT_EQ(install::service_state_text({Kind::Disabled, 0}), "Disabled");
  EXPECT_EQ(install::service_state_text({Kind::Missing, 0}), "Missing");
  EXPECT_EQ(install::service_state_text({Kind::Unknown, 0}), "Unknown");
  EXPECT_EQ(install::service_key("AppXSvc"), "SYSTEM\\CurrentControlSet\\Services\\AppXSvc");
}

}  // namespace
}  // namespace qn
