#include "core/links.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/ui_language.hpp"
#include "support/saved_process_state.hpp"
#include "support/sim_machine.hpp"

namespace qn {
namespace {

std::vector<nlohmann::json> journal(const std::filesystem::path& machine) {
  std::vector<nlohmann::json> entries;
  std::istringstream lines(test::read_file(machine / "journal.jsonl"));
  for (std::string line; std::getline(lines, line);) entries.push_back(nlohmann::json::parse(line));
  return entries;
}

TEST(OpenHttpsUrl, RefusesEverythingButLowerCaseHttpsAndOpensNothing) {
  store_ui_language(true);
  test::SimMachine m;
  m.enter();
  for (std::string_view url : {"http://example.invalid/", "HTTPS://example.invalid/", "Https://example.invalid/",
                               " https://example.invalid/", "https:/example.invalid", "file:///etc/passwd", ""}) {
    auto opened = open_https_url(url);
    ASSERT_FALSE(opened) << url;
    EXPECT_EQ(opened.error(), (CmdError{"BAD_URL", "Only HTTPS URLs are allowed", std::string(url)}));
  }
  EXPECT_TRUE(journal(m.root()).empty());
}

TEST(OpenHttpsUrl, HandsAnHttpsAddressToTheShell) {
  test::SimMachine m;
  m.enter();
  ASSERT_TRUE(open_https_url("https://example.invalid/releases?tab=1"));
  auto entries = journal(m.root());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["program"], "shell-open");
  EXPECT_EQ(entries[0]["verb"], "open");
  EXPECT_EQ(entries[0]["target"], "https://example.invalid/releases?tab=1");
}

TEST(OpenHttpsUrl, AShellThatCannotOpenGivesItsCode) {
  const test::SavedProcessState saved({"PATH", "QNSIM_ROOT"});
  store_ui_language(true);
  ::unsetenv("QNSIM_ROOT");
  ::setenv("PATH", "/nonexistent", 1);
  auto opened = open_https_url("https://example.invalid/");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), (CmdError{"OPEN_URL_FAILED", "Unable to open default browser", "ShellExecuteW code 2"}));
}

}  // namespace
}  // namespace qn
