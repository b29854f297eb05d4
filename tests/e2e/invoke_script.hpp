#pragma once
// A script of commands run by qn-invoke as the simulated machine's user, and its JSON lines.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/process.hpp"
#include "support/sim_machine.hpp"

namespace qn::test {

struct InvokeOutput {
  int exit_code = -1;
  std::vector<nlohmann::ordered_json> lines;

  // The reply line of the command (the first one).
  nlohmann::ordered_json reply(const std::string& command) const {
    for (const auto& line : lines) {
      if (line.value("reply", "") == command) return line;
    }
    return nullptr;
  }
  // Every reply line of the command, in order.
  std::vector<nlohmann::ordered_json> replies(const std::string& command) const {
    std::vector<nlohmann::ordered_json> found;
    for (const auto& line : lines) {
      if (line.value("reply", "") == command) found.push_back(line);
    }
    return found;
  }
};

// Nothing on standard error is part of every run's contract.
inline InvokeOutput run_invoke_script(const SimMachine& machine, const std::string& invoke_exe,
                                      const std::vector<nlohmann::json>& script,
                                      const std::vector<std::string>& start_options = {}) {
  std::string input;
  for (const auto& line : script) input += line.dump() + "\n";
  ProcessRecipe recipe;
  recipe.argv = {invoke_exe};
  recipe.argv.insert(recipe.argv.end(), start_options.begin(), start_options.end());
  recipe.argv.push_back("--script=-");
  recipe.env_set = machine.env();
  recipe.env_unset = {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"};
  recipe.input = input;
  recipe.limit = std::chrono::seconds(90);
  const ProcessResult result = run_process(recipe);
  InvokeOutput out;
  out.exit_code = result.exit_code;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) out.lines.push_back(nlohmann::ordered_json::parse(line));
  EXPECT_EQ(result.err, "");
  return out;
}

}  // namespace qn::test
