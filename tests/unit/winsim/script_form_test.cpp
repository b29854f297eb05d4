#include "powershell/script_form.hpp"

#include <gtest/gtest.h>

namespace winsim::powershell {
namespace {

TEST(MatchScriptForm, GivesTheLiteralsBetweenTheFixedPieces) {
  auto both = match_script_form("Get-X -Name 'a''b' -Family \"c`$d\" |", {"Get-X -Name ", " -Family ", " |"});
  ASSERT_TRUE(both) << both.error();
  EXPECT_EQ(*both, (std::vector<std::string>{"a'b", "c$d"}));
  auto none = match_script_form("fixed text", {"fixed text"});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(MatchScriptForm, RefusesAnyOtherText) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Get-X -Name 'a' -Family 'b' | more", "goes on after"},
      {"Get-X  -Name 'a' -Family 'b' |", "differs"},
      {"Get-X -Name a -Family 'b' |", "literal 1"},
      {"Get-X -Name 'a' -Family \"$b\" |", "literal 2"},
      {"Get-X -Name 'a'", "differs"},
  };
  for (const auto& [script, reason] : cases) {
    auto form = match_script_form(script, {"Get-X -Name ", " -Family ", " |"});
    ASSERT_FALSE(form) << script;
    EXPECT_NE(form.error().find(reason), std::string::npos) << script << ": " << form.error();
  }
}

TEST(PsLike, MatchesStarsAndQuestionMarksIgnoringCase) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1_x64__p\\Q.exe", "*\\WindowsApps\\Ostrel.Pavik_*", true},
      {"c:\\program files\\windowsapps\\ostrel.pavik_1\\q.exe", "*\\WindowsApps\\Ostrel.Pavik_*", true},
      {"C:\\WindowsApps\\Ostrel.Pavik2\\q.exe", "*\\WindowsApps\\Ostrel.Pavik_*", false},
      {"C:\\X\\WindowsApps\\Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1\\sub\\a.exe",
       "*\\WindowsApps\\Ostrel.Pavik_*__7h3mwtk5r9fe1\\*", true},
      {"C:\\X\\WindowsApps\\Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1", "*\\WindowsApps\\Ostrel.Pavik_*__7h3mwtk5r9fe1\\*",
       false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"", "*", true},
      {"", "", true},
      {"a", "", false},
  };
  for (const auto& [text, pattern, matches] : cases) EXPECT_EQ(ps_like(text, pattern), matches) << text << " " << pattern;
  EXPECT_FALSE(ps_like("a", "[a]"));
  EXPECT_FALSE(ps_like("a", "`*"));
}

}  // namespace
}  // namespace winsim::powershell
