#pragma once
// A simulated machine for a benchmark: laid out by winsim and entered by this process, so that
// the product's code here and the child processes it starts see it as the tests' machines do.
#include <stdlib.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "bench_support.hpp"

namespace qn::bench {

inline std::expected<void, std::string> enter_simulated_machine(const std::string& winsim_exe,
                                                                const std::filesystem::path& machine,
                                                                const std::filesystem::path& log) {
  const ChildRun init = run_child({winsim_exe, "init", machine.string()}, log, std::chrono::seconds(60));
  if (init.exit_code != 0) return std::unexpected(fmt::format("winsim init failed (see {})", log.string()));
  const std::filesystem::path profile = machine / "Users" / "user";
  const std::vector<std::pair<const char*, std::filesystem::path>> env = {
      {"QNSIM_ROOT", machine},
      {"SystemRoot", machine / "Windows"},
      {"ProgramData", machine / "ProgramData"},
      {"USERPROFILE", profile},
      {"LOCALAPPDATA", profile / "AppData" / "Local"},
      {"APPDATA", profile / "AppData" / "Roaming"},
  };
  for (const auto& [name, value] : env) ::setenv(name, value.c_str(), 1);
  ::unsetenv("QNSIM_ELEVATED");
  return {};
}

}  // namespace qn::bench
