#include "powershell/windows_args.hpp"

#include <gtest/gtest.h>

#include "install/windows_command_line.hpp"

namespace winsim::powershell {
namespace {

using Args = std::vector<std::string>;

TEST(SplitWindowsArguments, FollowsTheBackslashAndQuoteRules) {
  const std::pair<std::string, Args> cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {R"("a b" c)", {"a b", "c"}},
      {R"(a"b c"d)", {"ab cd"}},
      {R"("")", {""}},
      {R"("" "")", {"", ""}},
      {R"(a\b c\\d)", {R"(a\b)", R"(c\\d)"}},
      {R"(a\\"b c")", {R"(a\b c)"}},
      {R"(a\"b)", {R"(a"b)"}},
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"("C:\dir\\")", {R"(C:\dir\)"}},
      {R"("say ""hi""")", {R"(say "hi")"}},
      {R"("unclosed rest)", {"unclosed rest"}},
      {"  lead  trail  ", {"lead", "trail"}},
  };
  for (const auto& [line, args] : cases) EXPECT_EQ(split_windows_arguments(line), args) << line;
}

// What the product writes is what the elevated copy reads, whatever the arguments hold.
TEST(SplitWindowsArguments, ReadsBackEveryLineTheProductBuilds) {
  const std::vector<Args> lists = {
      {},
      {""},
      {"--resume=install", R"(--pkg-dir=C:\Users\Ann Lee\Cache\)", R"(--data-dir=C:\Users\Ann Lee\AppData\Local)"},
      {R"(\)", R"(\\)", R"(\")", R"("\)", R"(""")", R"(a\\\"\\b\)"},
      {"tab\tin", "two  blanks", " lead", "trail ", "it's", "\u2019\u201c\u201d", "$env:X `n *?[]"},
      {"", "", "x", ""},
  };
  for (const auto& args : lists) {
    EXPECT_EQ(split_windows_arguments(qn::install::build_argument_line(args)), args) << qn::install::build_argument_line(args);
  }
}

}  // namespace
}  // namespace winsim::powershell
