#pragma once
// A simulated machine with the real schtasks and PowerShell stand-ins, an application whose
// data directory lies inside it, and a small executable to copy as the assistant.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/log_writer.hpp"
#include "core/window_flags.hpp"
#include "unit/core/settings_fixture.hpp"
#include "upkeep/ready_hook.hpp"
#include "upkeep/self_copy.hpp"
#include "upkeep/task_name.hpp"

namespace qn::test {

class UpkeepFixture : public SettingsFixture {
 protected:
  UpkeepFixture() {
    upkeep::forget_task_name_for_tests();
    upkeep::reset_ready_hook_for_tests();
    reset_window_flags_for_tests();
    app.manage(std::make_shared<LogState>());
    std::filesystem::create_directories(downloads());
    write_file(assistant(), "the assistant's bytes");
    app.manage(std::make_shared<upkeep::RunningExecutable>(upkeep::RunningExecutable{assistant()}));
  }
  ~UpkeepFixture() override {
    upkeep::forget_task_name_for_tests();
    reset_window_flags_for_tests();
  }

  std::filesystem::path downloads() const { return machine.root() / "Users/user/Downloads"; }
  std::filesystem::path assistant() const { return downloads() / "quillon-installer.exe"; }
  std::filesystem::path bin() const { return data_dir() / "bin"; }

  std::vector<nlohmann::json> journal(std::string_view program = "") const {
    std::vector<nlohmann::json> entries;
    std::error_code error;
    if (!std::filesystem::exists(machine.root() / "journal.jsonl", error)) return entries;
    std::istringstream lines(read_file(machine.root() / "journal.jsonl"));
    for (std::string line; std::getline(lines, line);) {
      auto entry = nlohmann::json::parse(line);
      if (program.empty() || entry.value("program", "") == program) entries.push_back(entry);
    }
    return entries;
  }
  // The argument lists of the schtasks calls, in order.
  std::vector<std::vector<std::string>> schtasks_calls() const {
    std::vector<std::vector<std::string>> calls;
    for (const auto& entry : journal("schtasks.exe")) calls.push_back(entry["argv"].get<std::vector<std::string>>());
    return calls;
  }
  nlohmann::json tasks() const { return winsim_state("tasks.json").value("tasks", nlohmann::json::array()); }
  nlohmann::json winsim_state(const std::string& file) const {
    std::error_code error;
    if (!std::filesystem::exists(machine.root() / file, error)) return nlohmann::json::object();
    return nlohmann::json::parse(read_file(machine.root() / file));
  }
  std::string log_text() { return app.state<LogState>()->snapshot(); }
};

}  // namespace qn::test
