#include "core/try.hpp"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/cmd_error.hpp"

namespace qn {
namespace {

Result<int> number(bool ok, int value) {
  if (!ok) return std::unexpected(CmdError{"BAD", "no number", ""});
  return value;
}

Result<void> check(bool ok) {
  if (!ok) return std::unexpected(CmdError{"CHECK", "refused", "hint"});
  return {};
}

// Counts the steps that ran, so a test sees that a failing step ends the flow at once.
Result<int> sum_of_steps(bool first, bool second, bool gate, int& steps) {
  const int a = QN_TRY(number(first, 2));
  ++steps;
  QN_TRY(check(gate));
  ++steps;
  const int b = QN_TRY(number(second, 3));
  ++steps;
  return a + b;
}

TEST(QnTry, HandsOnValuesAndReturnsTheFirstErrorAtOnce) {
  struct Case {
    bool first, gate, second;
    Result<int> expected;
    int steps;
  };
  const Case cases[] = {
      {true, true, true, 5, 3},
      {false, true, true, std::unexpected(CmdError{"BAD", "no number", ""}), 0},
      {true, false, true, std::unexpected(CmdError{"CHECK", "refused", "hint"}), 1},
      {true, true, false, std::unexpected(CmdError{"BAD", "no number", ""}), 2},
  };
  for (const Case& c : cases) {
    int steps = 0;
    EXPECT_EQ(sum_of_steps(c.first, c.second, c.gate, steps), c.expected);
    EXPECT_EQ(steps, c.steps);
  }
}

Result<std::unique_ptr<std::string>> owned(bool ok) {
  if (!ok) return std::unexpected(CmdError{"NONE", "", ""});
  return std::make_unique<std::string>("moved");
}

Result<std::string> take_owned(bool ok) {
  std::unique_ptr<std::string> text = QN_TRY(owned(ok));
  return *text;
}

TEST(QnTry, MovesAValueThatCannotBeCopied) {
  EXPECT_EQ(take_owned(true), "moved");
  EXPECT_EQ(take_owned(false).error().code, "NONE");
}

// An error of another type converts to the enclosing function's, as std::unexpected allows.
std::expected<int, const char*> plain_failure() { return std::unexpected("plain"); }
std::expected<int, std::string> converted() {
  const int value = QN_TRY(plain_failure());
  return value;
}

TEST(QnTry, ConvertsTheStepsErrorToTheFunctionsErrorType) { EXPECT_EQ(converted().error(), "plain"); }

}  // namespace
}  // namespace qn
