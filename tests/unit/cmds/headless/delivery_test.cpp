/*
 * Checks how a failed command is delivered: its exit code, its text line and its JSON value, all
 * derived from one CmdError.
 */
#include "cmds/headless/delivery.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn::cmds {
namespace {

// Codes are compared exactly, so "busy" and "BUSY " fall back to 1 like any code outside the list.
TEST(CliDelivery, FailuresThatNeedTheUserExitWithTwo) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"BUSY", 2},     {"NEED_ELEVATION", 2}, {"QUILLON_RUNNING", 2}, {"REPAIR_REQUIRED", 2},
      {"BAD_ARGS", 1}, {"DISK_SPACE", 1},     {"busy", 1},            {"BUSY ", 1},
  };
  for (const auto& [code, exit_code] : cases) EXPECT_EQ(failure_exit_code(CmdError{code, "m", "h"}), exit_code) << code;
}

TEST(CliDelivery, FailureOutcomeIsTheSortedErrorAndOneLine) {
  const CliOutcome outcome = failure_outcome(CmdError{"DISK_SPACE", "Insufficient disk space", ""});
  EXPECT_EQ(outcome.exit_code, 1);
  // An empty hint leaves the trailing blank of the template.
  EXPECT_EQ(outcome.text, "failed: [DISK_SPACE] Insufficient disk space ");
  // Keys come out in alphabetical order, and the empty hint is kept as a key.
  EXPECT_EQ(compact_json(outcome.value), R"({"error":{"code":"DISK_SPACE","hint":"","message":"Insufficient disk space"}})");
}

}  // namespace
}  // namespace qn::cmds
