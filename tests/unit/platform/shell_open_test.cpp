#include "platform/shell_open.hpp"

#include <stdlib.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/saved_process_state.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"

namespace qn::platform {
namespace {

namespace fs = std::filesystem;

std::vector<nlohmann::json> journal(const fs::path& machine) {
  std::vector<nlohmann::json> entries;
  std::istringstream lines(test::read_file(machine / "journal.jsonl"));
  for (std::string line; std::getline(lines, line);) entries.push_back(nlohmann::json::parse(line));
  return entries;
}

TEST(ShellOpen, OnTheSimulatedMachineJournalsInsteadOfStartingABrowser) {
  test::SimMachine m;
  m.enter();
  EXPECT_GT(shell_open("https://example.invalid/a?b=c"), 32);
  auto entries = journal(m.root());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["program"], "shell-open");
  EXPECT_EQ(entries[0]["verb"], "open");
  EXPECT_EQ(entries[0]["target"], "https://example.invalid/a?b=c");
}

// A stand-in xdg-open that records what it was asked to open.
void install_opener(const fs::path& folder) {
  fs::create_directories(folder);
  test::write_file(folder / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened.tmp\"\n"
                                        "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened\"\n");
  fs::permissions(folder / "xdg-open", fs::perms::owner_all);
}

TEST(ShellOpen, WithoutASimulatedMachineStartsXdgOpenFromAnAbsolutePathEntry) {
  const test::SavedProcessState saved({"PATH", "QNSIM_ROOT"});
  ::unsetenv("QNSIM_ROOT");
  test::TempDir dir;
  install_opener(dir / "bin");
  ::setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  EXPECT_EQ(shell_open("https://example.invalid/x"), k_shell_open_started);
  for (int i = 0; i < 500 && !fs::exists(dir / "bin" / "opened"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(test::read_file(dir / "bin" / "opened"), "https://example.invalid/x");
}

TEST(ShellOpen, WithoutXdgOpenOnAnAbsolutePathEntryFailsWithCode2) {
  const test::SavedProcessState saved({"PATH", "QNSIM_ROOT"});
  ::unsetenv("QNSIM_ROOT");
  test::TempDir dir;
  install_opener(dir / "bin");
  fs::current_path(dir.path());
  ::setenv("PATH", "bin:.", 1);
  EXPECT_EQ(shell_open("https://example.invalid/x"), k_shell_open_not_found);
  EXPECT_FALSE(fs::exists(dir / "bin" / "opened"));
}

}  // namespace
}  // namespace qn::platform
