#pragma once
// A fresh simulated machine entered by the test process, English texts, an application with
// its context and log state, and the journal of the stand-in calls.
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "core/ui_language.hpp"
#include "support/sim_machine.hpp"

namespace qn::test {

class DiagnosticsTest : public ::testing::Test {
 protected:
  DiagnosticsTest() {
    m_.enter();
    for (const char* name : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}) {
      ::unsetenv(name);
    }
    store_ui_language(true);
    app_.manage(ctx_);
    app_.manage(log_);
  }

  // What ran, in order: a script's kind for powershell.exe, the program name otherwise.
  std::vector<std::string> calls() const {
    std::vector<std::string> kinds;
    std::istringstream lines(read_file(m_.root() / "journal.jsonl"));
    for (std::string line; std::getline(lines, line);) {
      const auto entry = nlohmann::json::parse(line);
      kinds.push_back(entry["program"] == "powershell.exe" && entry["script_kind"].is_string()
                          ? entry["script_kind"].get<std::string>()
                          : entry["program"].get<std::string>());
    }
    return kinds;
  }

  std::filesystem::path data_dir() const { return m_.local_app_data() / "org.vemnu.quillon-installer"; }

  SimMachine m_;
  App app_;
  std::shared_ptr<AppCtx> ctx_ = std::make_shared<AppCtx>();
  std::shared_ptr<LogState> log_ = std::make_shared<LogState>();
};

}  // namespace qn::test
