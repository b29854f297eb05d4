#pragma once
// A fresh simulated machine entered by the test process, English texts, and the journal of
// the stand-in calls.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/ui_language.hpp"
#include "core/window_flags.hpp"
#include "support/saved_process_state.hpp"
#include "support/sim_machine.hpp"

namespace qn::test {

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ui_language(true);
    reset_window_flags_for_tests();
    m_.enter();
  }
  // Some tests take the search path away to see a program missing.
  const SavedProcessState saved_path_{{"PATH"}};

  std::vector<nlohmann::json> journal() const {
    std::vector<nlohmann::json> entries;
    std::istringstream lines(read_file(m_.root() / "journal.jsonl"));
    for (std::string line; std::getline(lines, line);) entries.push_back(nlohmann::json::parse(line));
    return entries;
  }

  // What ran, in order: a script's kind for powershell.exe, the program name otherwise.
  std::vector<std::string> calls() const {
    std::vector<std::string> kinds;
    for (const auto& entry : journal()) {
      kinds.push_back(entry["program"] == "powershell.exe" && entry["script_kind"].is_string()
                          ? entry["script_kind"].get<std::string>()
                          : entry["program"].get<std::string>());
    }
    return kinds;
  }

  nlohmann::json state(const std::string& file) const { return nlohmann::json::parse(read_file(m_.root() / file)); }

  SimMachine m_;
};

}  // namespace qn::test
