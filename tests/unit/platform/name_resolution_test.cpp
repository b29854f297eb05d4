#include "platform/name_resolution.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"

namespace qn::platform {
namespace {

TEST(ResolveHost, TheSimulatedNetworkResolvesOnlyTheHostsItRoutes) {
  test::SimMachine m;
  m.enter();
  EXPECT_FALSE(resolve_host("cdn.example.invalid", 443)) << "no routes yet";
  test::write_file(m.root() / "network.json",
                   R"({"routes": {"cdn.example.invalid:443": "127.0.0.1:8443", "bad.invalid:443": "nowhere"}})");
  EXPECT_TRUE(resolve_host("cdn.example.invalid", 443));
  EXPECT_FALSE(resolve_host("cdn.example.invalid", 80)) << "routes are per port";
  EXPECT_FALSE(resolve_host("other.invalid", 443));
  EXPECT_FALSE(resolve_host("bad.invalid", 443)) << "a route without an address";
  EXPECT_FALSE(resolve_host("", 443));
}

TEST(ResolveHost, WithoutAMachineTheSystemResolverAnswers) {
  ::unsetenv("QNSIM_ROOT");
  EXPECT_TRUE(resolve_host("127.0.0.1", 443));
  EXPECT_FALSE(resolve_host(std::string_view("a\0b", 3), 443));
}

}  // namespace
}  // namespace qn::platform
