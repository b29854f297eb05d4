/*
 * Pins the wording and column layout of the help text and the single line of version text. The
 * help text is split into lines first, so single lines can be compared by index and the layout
 * rules can be checked over ranges of lines.
 */
#include "startup/help_text.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <vector>

namespace qn {
namespace {

// The newline is dropped from each line, and a final newline adds no empty entry at the end, so
// the count equals the number of printed lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(HelpText, IsTheTwentySevenLinesWithTheirColumns) {
  const std::string text = startup::help_text();
  // Splitting gives the same lines with or without a final newline, so the ending has to be
  // checked on the whole text.
  ASSERT_TRUE(text.ends_with("\n"));
  const auto lines = lines_of(text);
  // Must stop the test on failure, because the fixed indexes below would otherwise run past the
  // end of the vector.
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[0], "Quillon Desktop Installer v1.9.1 (https://quillon.invalid)");
  EXPECT_EQ(lines[3], "  quillon-installer.exe                      Launch graphical installer wizard");
  EXPECT_EQ(lines[4], "  quillon-installer.exe --check [--json]     Compare installed and latest versions");
  EXPECT_EQ(lines[6], "  quillon-installer.exe --install --silent   Headless download, 4-step verify, and install/update");
  EXPECT_EQ(lines[9], "  --diagnose [--json]    Check network, deployment and signature components");
  EXPECT_EQ(lines[20], "  -h, --help             Print this help message");
  EXPECT_EQ(lines[23], "  0   Completed or confirmed up to date");
  EXPECT_EQ(lines[24],
            "  1   Error or unconfirmed version (see %LOCALAPPDATA%\\org.vemnu.quillon-installer\\installer.log)");
  EXPECT_EQ(lines[26], "  10  Update available or Quillon not installed (--check mode)");
  for (size_t i : {1u, 7u, 21u}) EXPECT_EQ(lines[i], "") << i;
  // Descriptions start at column 46, 26 and 7 of their blocks.
  for (size_t i = 3; i <= 6; ++i) EXPECT_NE(lines[i][45], ' ') << i;
  // Indexes count from 0: blanks at 23 and 24 followed by a character at 25 put the description at
  // column 26.
  for (size_t i = 9; i <= 20; ++i) EXPECT_EQ(lines[i].substr(23, 2), "  ") << i;
  for (size_t i = 9; i <= 20; ++i) EXPECT_NE(lines[i][25], ' ') << i;
}

TEST(VersionText, IsOneLine) { EXPECT_EQ(startup::version_text(), "quillon-installer 1.9.1\n"); }

}  // namespace
}  // namespace qn
