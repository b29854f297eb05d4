#include "diagnostics/report_history.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn {
namespace {

using nlohmann::json;

TEST(ReportHistory, OnlyKnownStagesAndRecordedCodesPass) {
  struct Case {
    json settings;
    json expected;
  };
  const json none = {{"last_failure", nullptr}, {"last_scope", nullptr}};
  const Case cases[] = {
      {{{"last_scope", "machine"}, {"last_failure", {{"stage", "verify"}, {"code", "0x80073CF3"}}}},
       {{"last_failure", {{"code", "0x80073CF3"}, {"stage", "verify"}}}, {"last_scope", "machine"}}},
      {{{"last_scope", "user"}, {"last_failure", {{"stage", "download"}, {"code", "NETWORK_ERROR"}}}},
       {{"last_failure", {{"code", "NETWORK_ERROR"}, {"stage", "download"}}}, {"last_scope", "user"}}},
      {{{"last_failure", {{"stage", "verify"}, {"code", "0x80073cf3"}}}}, none},   // lower-case digits other than x
      {{{"last_failure", {{"stage", "verify"}, {"code", "BAD CODE"}}}}, none},
      {{{"last_failure", {{"stage", "verify"}, {"code", ""}}}}, none},
      {{{"last_failure", {{"stage", "verify"}, {"code", std::string(49, 'A')}}}}, none},
      {{{"last_failure", {{"stage", "repair"}, {"code", "IO_ERROR"}}}}, none},
      {{{"last_failure", {{"stage", "verify"}}}}, none},
      {{{"last_failure", "verify"}, {"last_scope", "everyone"}}, none},
      {{{"last_scope", 1}}, none},
      {json::object(), none},
  };
  for (const Case& c : cases) EXPECT_EQ(diagnostics::report_history(c.settings), c.expected) << c.settings.dump();
  EXPECT_EQ(diagnostics::report_history({{"last_failure", {{"stage", "gui"}, {"code", std::string(48, 'A')}}}})["last_failure"]["stage"],
            "gui");
}

}  // namespace
}  // namespace qn
