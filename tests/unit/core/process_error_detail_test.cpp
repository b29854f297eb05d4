#include "core/process_error_detail.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

platform::ProcessOutput output(std::string out, std::string err) {
  return platform::ProcessOutput{1, std::move(out), std::move(err)};
}

TEST(ProcessErrorDetail, PrefersStandardErrorUnlessItIsBlank) {
  EXPECT_EQ(process_error_detail(output("ignored", "  \r\nAccess denied.\r\n"), 200), "Access denied.");
  EXPECT_EQ(process_error_detail(output("\r\n  printed instead\r\n", " \r\n\t\n"), 200), "printed instead");
  EXPECT_EQ(process_error_detail(output("", ""), 200), "");
}

TEST(ProcessErrorDetail, CutsToCharactersAfterTrimmingAndReplacesBadBytes) {
  std::string chinese;
  for (int i = 0; i < 250; ++i) chinese += "\u9519";
  const std::string detail = process_error_detail(output("", "\n " + chinese + " \n"), 200);
  EXPECT_EQ(detail.size(), 200u * 3);
  EXPECT_EQ(detail.substr(0, 3), "\u9519");

  EXPECT_EQ(process_error_detail(output("", "bad \xFF byte"), 180), "bad \uFFFD byte");
  EXPECT_EQ(process_error_detail(output("", "abcdef"), 3), "abc");
}

}  // namespace
}  // namespace qn
