#include "diagnostics/check_item.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn {
namespace {

TEST(EnvCheckJson, TheCommandKeepsTheDeclaredOrderAndTheReportSortsIt) {
  const std::vector<diagnostics::EnvCheck> checks = {{"os", "Operating System", "Windows 11 (Build 22631), supported", "ok"},
                                        {"disk", "Disk Space", "Drive C: \"3.0\" GB", "fail"}};
  EXPECT_EQ(diagnostics::env_checks_json(checks).dump(),
            R"([{"id":"os","title":"Operating System","detail":"Windows 11 (Build 22631), supported","status":"ok"},)"
            R"({"id":"disk","title":"Disk Space","detail":"Drive C: \"3.0\" GB","status":"fail"}])");
  EXPECT_EQ(diagnostics::env_check_report_json(checks[1]).dump(),
            R"({"detail":"Drive C: \"3.0\" GB","id":"disk","status":"fail","title":"Disk Space"})");
  EXPECT_TRUE(diagnostics::has_failed_check(checks));
  EXPECT_FALSE(diagnostics::has_failed_check({checks[0], {"net", "Network", "", "warn"}}));
}

}  // namespace
}  // namespace qn
