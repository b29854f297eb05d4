// The real assistant started as its own elevated copy through the simulated UAC prompt: it
// resumes with the arguments it was handed and serves the data directory of the user who asked.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"
#include "core/run_paths.hpp"
#include "core/ui_language.hpp"
#include "install/elevation.hpp"
#include "install/resume_args.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ElevatedCopy : public ::testing::Test {
 protected:
  ElevatedCopy() {
    machine_.enter();
    store_ui_language(true);
    // The elevated copy starts with the machine's environment, not ours, so these reach it
    // from there: it records its window calls and closes its window by itself.
    machine_.winsim({"put", "environment.json", "/QNSIM_SHELL_TRACE", nlohmann::json((dir_.path() / "trace.jsonl").string()).dump()});
    machine_.winsim({"put", "environment.json", "/QNSIM_SHELL_CLOSE_AFTER_MS", "\"1200\""});
    app_.manage(ctx_);
    fs::create_directories(asker_local_);
    ctx_->pkg_dir.set(dir_.path() / "Quillon \"Cache\"" / "");
    ctx_->data_dir.set(asker_local_);
  }

  fs::path asker_log() const { return asker_local_ / std::string(k_app_identifier) / "installer.log"; }

  // The log text once it holds `needle`, or what it holds when the wait ran out.
  std::string wait_for_log(std::string_view needle) const {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
      if (fs::exists(asker_log())) {
        text = test::read_file(asker_log());
        if (text.find(needle) != std::string::npos) return text;
      }
      std::this_thread::sleep_for(10ms);
    }
    return text;
  }

  std::vector<nlohmann::json> prompts() const {
    std::vector<nlohmann::json> entries;
    std::ifstream in(machine_.root() / "journal.jsonl");
    for (std::string line; std::getline(in, line);) {
      auto entry = nlohmann::json::parse(line);
      if (entry["program"] == "uac-elevate") entries.push_back(entry);
    }
    return entries;
  }

  static bool wait_for_end(int pid) {
    for (int i = 0; i < 1000; ++i) {
      if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  test::SimMachine machine_;
  test::TempDir dir_;
  fs::path asker_local_ = dir_.path() / "Ann Lee's profile" / "AppData\\Local";
  App app_;
  std::shared_ptr<AppCtx> ctx_ = std::make_shared<AppCtx>();
};

TEST_F(ElevatedCopy, ResumesTheActionAsAnAdministratorInTheAskersDataDirectory) {
  auto args = install::collect_resume_args(app_, install::ResumeAction::install, "2.5.0.0", false);
  ASSERT_TRUE(args) << args.error().hint;
  ASSERT_TRUE(install::detail::relaunch_program_elevated(QN_INSTALLER_EXE, *args));

  const std::string log = wait_for_log("[app] start, resume=Some(\"install\")");
  EXPECT_NE(log.find("[app] start, resume=Some(\"install\") auto=false cli=None lang="), std::string::npos) << log;
  std::smatch header;
  ASSERT_TRUE(std::regex_search(log, header, std::regex("===== session unix=\\d+ pid=(\\d+) v1\\.9\\.1 arch=\\S+ admin=(\\w+) =====")))
      << log;
  EXPECT_EQ(header[2], "true") << "the elevated copy is an administrator";

  const auto seen = prompts();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["file_path"], QN_INSTALLER_EXE);
  EXPECT_EQ(seen[0]["argv"], nlohmann::json(*args));
  EXPECT_EQ(seen[0]["started"], true);
  EXPECT_EQ((*args)[3], "--resume-update=2.5.0.0");

  EXPECT_TRUE(wait_for_end(std::stoi(header[1]))) << "the elevated copy closed its window and ended";
  EXPECT_FALSE(fs::exists(machine_.local_app_data() / std::string(k_app_identifier) / "installer.log"))
      << "nothing was written to the administrator's own data directory";
}

TEST_F(ElevatedCopy, ADeclinedPromptStartsNothingAndTheRequesterCarriesOn) {
  machine_.set_fact("uac_consent", "decline");
  auto args = install::collect_resume_args(app_, install::ResumeAction::uninstall_data, std::nullopt, false);
  ASSERT_TRUE(args);
  auto refused = install::detail::relaunch_program_elevated(QN_INSTALLER_EXE, *args);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "UAC_CANCELLED");
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(asker_log()));
  ASSERT_EQ(prompts().size(), 1u);
  EXPECT_EQ(prompts()[0]["started"], false);
}

}  // namespace
}  // namespace qn
