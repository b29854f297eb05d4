/*
 * Checks how arguments become one Windows command line: quote_windows_argument wraps a single
 * argument, and build_argument_line joins the wrapped ones with blanks.
 */
#include "install/windows_command_line.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(QuoteWindowsArgument, QuotesAlwaysAndEscapesBackslashesOnlyBeforeQuotes) {
  // A run of n backslashes becomes 2n+1 before an inner quote and 2n before the closing one;
  // elsewhere it stays. So one before a quote gives three, and three at the end give six.
  const std::pair<std::string, std::string> cases[] = {
      {"--resume=install", R"("--resume=install")"},
      {"", R"("")"},
      {R"(--pkg-dir=C:\Users\Ann Lee\Quillon Cache)", R"("--pkg-dir=C:\Users\Ann Lee\Quillon Cache")"},
      {R"(--pkg-dir=C:\cache\)", R"("--pkg-dir=C:\cache\\")"},
      {R"(D:\)", R"("D:\\")"},
      {R"(a\\\)", R"("a\\\\\\")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {R"(a\\"b)", R"("a\\\\\"b")"},
      {R"(\\server\share\x)", R"("\\server\share\x")"},
      {"tab\there", "\"tab\there\""},
      {"文档\\下载", "\"文档\\下载\""},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(install::quote_windows_argument(argument), quoted) << argument;
}

TEST(BuildArgumentLine, JoinsTheQuotedArgumentsWithSingleBlanks) {
  // No arguments give an empty line, but one empty argument gives a pair of quotes, so it still
  // counts as an argument.
  EXPECT_EQ(install::build_argument_line({}), "");
  EXPECT_EQ(install::build_argument_line({""}), R"("")");
  EXPECT_EQ(install::build_argument_line({"--resume=uninstall", R"(--pkg-dir=C:\My Cache\)", "--data-dir=C:\\Users\\a"}),
            R"("--resume=uninstall" "--pkg-dir=C:\My Cache\\" "--data-dir=C:\Users\a")");
  EXPECT_EQ(install::build_argument_line({"", "x"}), R"("" "x")");
}

}  // namespace
}  // namespace qn
