/*
 * Checks how a JSON diagnosis report becomes an exit code and a printable text.
 */
#include "cmds/headless/diagnose.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn::cmds {
namespace {

using nlohmann::json;

// The type counts as well as the value: "true" and 1 fail. A report without the key, or one that
// is an array, gives 1 instead of throwing.
TEST(CliDiagnose, OnlyABooleanTrueOkPasses) {
  EXPECT_EQ(diagnosis_exit_code({{"ok", true}}), 0);
  EXPECT_EQ(diagnosis_exit_code({{"ok", false}}), 1);
  EXPECT_EQ(diagnosis_exit_code({{"ok", "true"}}), 1);
  EXPECT_EQ(diagnosis_exit_code({{"ok", 1}}), 1);
  EXPECT_EQ(diagnosis_exit_code(json::object()), 1);
  EXPECT_EQ(diagnosis_exit_code(json::array({true})), 1);
}

TEST(CliDiagnose, TextIsThePrettySortedReportWithoutAFinalLineFeed) {
  // The keys are given out of order on purpose, so the expected text proves the sorting at both
  // levels.
  const json report = {{"ok", false}, {"checks", json::array({{{"status", "warn"}, {"id", "disk"}}})}, {"empty", json::object()}};
  EXPECT_EQ(diagnosis_text(report),
            "{\n"
            "  \"checks\": [\n"
            "    {\n"
            "      \"id\": \"disk\",\n"
            "      \"status\": \"warn\"\n"
            "    }\n"
            "  ],\n"
            "  \"empty\": {},\n"
            "  \"ok\": false\n"
            "}");
}

}  // namespace
}  // namespace qn::cmds
