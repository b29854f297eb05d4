#include "powershell/update_handover_script.hpp"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "exe_signature.hpp"
#include "exe_version.hpp"
#include "file_io.hpp"
#include "platform/ascii_case.hpp"
#include "powershell/script_table.hpp"
#include "support/bounded_wait.hpp"
#include "support/signed_packages.hpp"
#include "support/sim_machine.hpp"
#include "upkeep/handover_script.hpp"

namespace winsim::powershell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const qn::world::SigningIdentity& other_signer() {
  qn::world::SignerProfile profile;
  profile.publisher_subject = "CN=Someone Else, O=Elsewhere, C=US";
  profile.root_subject = "CN=Elsewhere Root, O=Elsewhere, C=US";
  return qn::test::signer_with(profile);
}

// The variables a run of the script gets, and the stand-in's test-only timings.
const char* const k_run_variables[] = {"QN_UPDATE_OLD",  "QN_UPDATE_NEW", "QN_UPDATE_ORIGINAL_HASH",
                                       "QN_UPDATE_HASH", "QN_UPDATE_PID", "QN_UPDATE_VERSION",
                                       "QN_UPDATE_APPLY", "QNSIM_HANDOVER_EXIT_WAIT_MS", "QNSIM_HANDOVER_READY_WAIT_MS",
                                       "QNTEST_CHILD_MODE", "QNTEST_CHILD_LOG", "QNTEST_CHILD_STAY_MS"};

class Handover : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.enter();
    qn::test::trust_signer(m_.root(), qn::test::store_signer());
    qn::test::trust_signer(m_.root(), other_signer());
    fs::create_directories(staging_);
    ::setenv("QNTEST_CHILD_LOG", child_log_.c_str(), 1);
    ::setenv("QNSIM_HANDOVER_EXIT_WAIT_MS", "500", 1);
    ::setenv("QNSIM_HANDOVER_READY_WAIT_MS", "1500", 1);
  }
  void TearDown() override {
    for (const char* name : k_run_variables) ::unsetenv(name);
  }

  // A signed copy of the ready child with that version information.
  fs::path release(const fs::path& path, const std::string& product, const std::string& version,
                   const qn::world::SigningIdentity* signer = &qn::test::store_signer()) {
    fs::copy_file(QN_READY_CHILD_EXE, path, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(qn::world::add_version_info(path, {product, version}));
    if (signer != nullptr) {
      EXPECT_TRUE(qn::world::sign_executable(path, *signer));
    }
    return path;
  }

  static std::string digest(const fs::path& file) { return *qn::world::sha256_file(file); }

  void prepare(const fs::path& old_exe, const fs::path& new_exe, const std::string& version) {
    ::setenv("QN_UPDATE_OLD", old_exe.c_str(), 1);
    ::setenv("QN_UPDATE_ORIGINAL_HASH", digest(old_exe).c_str(), 1);
    ::setenv("QN_UPDATE_VERSION", version.c_str(), 1);
    if (!new_exe.empty()) {
      ::setenv("QN_UPDATE_NEW", new_exe.c_str(), 1);
      ::setenv("QN_UPDATE_HASH", digest(new_exe).c_str(), 1);
    }
  }

  ScriptReply run() { return run_update_handover(ScriptCall{m_.root(), qn::upkeep::handover_script()}); }

  std::vector<nlohmann::json> child_starts() const {
    std::vector<nlohmann::json> starts;
    std::ifstream in(child_log_);
    for (std::string line; std::getline(in, line);) starts.push_back(nlohmann::json::parse(line));
    return starts;
  }

  // The end the last run reached, as the stand-in journals it.
  std::string outcome() const {
    std::string last;
    std::ifstream in(m_.root() / "journal.jsonl");
    for (std::string line; std::getline(in, line);) {
      const auto entry = nlohmann::json::parse(line);
      if (entry["program"] == "update-handover-end") last = entry["outcome"];
    }
    return last;
  }

  qn::test::SimMachine m_;
  fs::path folder_ = m_.root().parent_path() / "portable";
  fs::path staging_ = folder_ / "Quillon-Installer-backup-a1b2c3";
  fs::path old_ = folder_ / "quillon-installer.exe";
  fs::path new_ = staging_ / "update.exe";
  fs::path backup_ = staging_ / "previous.exe";
  fs::path child_log_ = m_.root().parent_path() / "children.jsonl";
};

TEST_F(Handover, TheScriptIsKnownByItsWholeText) {
  auto recognised = recognise_script(qn::upkeep::handover_script());
  ASSERT_TRUE(recognised) << recognised.error();
  EXPECT_EQ((*recognised)->name, "update-handover");
  const ScriptReply misfit =
      run_update_handover(ScriptCall{m_.root(), std::string(qn::upkeep::handover_script()) + "\n"});
  EXPECT_EQ(misfit.exit_code, 1);
  EXPECT_TRUE(misfit.err.starts_with("winsim powershell.exe:")) << misfit.err;
}

TEST_F(Handover, TheFirstRunChecksOnlyTheRunningCopysSignature) {
  release(old_, "Quillon Installer", "1.9.1");
  prepare(old_, {}, "1.9.2");
  EXPECT_EQ(run().exit_code, 0);
  const fs::path unsigned_exe = release(folder_ / "unsigned.exe", "Quillon Installer", "1.9.1", nullptr);
  prepare(unsigned_exe, {}, "1.9.2");
  const ScriptReply refused = run();
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "Invalid signature\r\n");
}

TEST_F(Handover, TheSecondRunComparesTheNewCopyWithTheRunningOne) {
  release(old_, "Quillon Installer", "1.9.1");
  struct Case {
    const char* name;
    std::string product;
    std::string version;
    const qn::world::SigningIdentity* signer;
    std::string target;
    const char* message;  // none: accepted
  };
  const Case cases[] = {
      {"same signer, target version", "Quillon Installer", "1.9.2", &qn::test::store_signer(), "1.9.2", nullptr},
      {"four-part version", "Quillon Installer", "1.9.2.0", &qn::test::store_signer(), "1.9.2", nullptr},
      {"product name in other case", "QUILLON installer", "1.9.2", &qn::test::store_signer(), "1.9.2", nullptr},
      {"another certificate", "Quillon Installer", "1.9.2", &other_signer(), "1.9.2", "Signer mismatch"},
      {"unsigned", "Quillon Installer", "1.9.2", nullptr, "1.9.2", "Invalid signature"},
      {"another product", "Quillon Helper", "1.9.2", &qn::test::store_signer(), "1.9.2", "Product mismatch"},
      {"fifth part", "Quillon Installer", "1.9.2.1", &qn::test::store_signer(), "1.9.2", "Version mismatch"},
      {"other version", "Quillon Installer", "1.9.3", &qn::test::store_signer(), "1.9.2", "Version mismatch"},
  };
  for (const Case& c : cases) {
    release(new_, c.product, c.version, c.signer);
    prepare(old_, new_, c.target);
    const ScriptReply reply = run();
    EXPECT_EQ(reply.exit_code, c.message ? 1 : 0) << c.name << ": " << reply.err;
    EXPECT_EQ(reply.err, c.message ? std::string(c.message) + "\r\n" : std::string()) << c.name;
  }
  EXPECT_FALSE(fs::exists(backup_)) << "the checks replace nothing";
}

TEST_F(Handover, DigestsAreComparedIgnoringCaseAndAnEmptyOneNeverMatches) {
  release(old_, "Quillon Installer", "1.9.1");
  release(new_, "Quillon Installer", "1.9.2");
  prepare(old_, new_, "1.9.2");
  ::setenv("QN_UPDATE_HASH", qn::platform::ascii_upper(digest(new_)).c_str(), 1);
  EXPECT_EQ(run().exit_code, 0);
  ::setenv("QN_UPDATE_HASH", "", 1);
  EXPECT_EQ(run().err, "Hash mismatch\r\n");
  prepare(old_, new_, "1.9.2");
  ::setenv("QN_UPDATE_ORIGINAL_HASH", std::string(64, '0').c_str(), 1);
  EXPECT_EQ(run().err, "Hash mismatch\r\n") << "the running copy changed since it was hashed";
}

TEST_F(Handover, AConfirmedStartKeepsTheOldCopyAsPreviousExe) {
  release(old_, "Quillon Installer", "1.9.1");
  release(new_, "Quillon Installer", "1.9.2");
  const std::string old_bytes = qn::test::read_file(old_);
  const std::string new_bytes = qn::test::read_file(new_);
  prepare(old_, new_, "1.9.2");
  ::setenv("QN_UPDATE_APPLY", "YES", 1);
  ::setenv("QN_UPDATE_PID", "999999999", 1);
  ::setenv("QNTEST_CHILD_MODE", "signal-stay", 1);
  ::setenv("QNTEST_CHILD_STAY_MS", "300", 1);
  const ScriptReply reply = run();
  EXPECT_EQ(reply.exit_code, 0) << reply.err;
  EXPECT_EQ(outcome(), "confirmed");
  EXPECT_EQ(qn::test::read_file(old_), new_bytes);
  EXPECT_EQ(qn::test::read_file(backup_), old_bytes);
  EXPECT_FALSE(fs::exists(new_));
  const auto starts = child_starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["args"], nlohmann::json::array());
  ASSERT_TRUE(starts[0]["ready"].is_string());
  const std::string token = starts[0]["ready"];
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(Handover, ANewCopyThatSignalsAndExitsIsConfirmedToo) {
  release(old_, "Quillon Installer", "1.9.1");
  release(new_, "Quillon Installer", "1.9.2");
  prepare(old_, new_, "1.9.2");
  ::setenv("QN_UPDATE_APPLY", "yes", 1);
  ::setenv("QNTEST_CHILD_MODE", "signal", 1);
  EXPECT_EQ(run().exit_code, 0);
  EXPECT_TRUE(fs::exists(backup_));
  EXPECT_EQ(child_starts().size(), 1u);
}

TEST_F(Handover, ANewCopyThatExitsBeforeItIsReadyIsRolledBack) {
  release(old_, "Quillon Installer", "1.9.1");
  release(new_, "Quillon Installer", "1.9.2");
  const std::string old_bytes = qn::test::read_file(old_);
  const std::string new_bytes = qn::test::read_file(new_);
  prepare(old_, new_, "1.9.2");
  ::setenv("QN_UPDATE_APPLY", "yes", 1);
  ::setenv("QNTEST_CHILD_MODE", "exit", 1);
  const ScriptReply reply = run();
  EXPECT_EQ(reply.exit_code, 1);
  EXPECT_EQ(reply.err, "Installer exited before the UI was ready\r\n");
  EXPECT_EQ(outcome(), "rolled back");
  EXPECT_EQ(qn::test::read_file(old_), old_bytes);
  EXPECT_EQ(qn::test::read_file(new_), new_bytes) << "the rejected copy stays in the staging folder";
  EXPECT_FALSE(fs::exists(backup_));
  // The old copy starts again, detached, with the rolled-back notice.
  EXPECT_TRUE(qn::test::wait_until_true([&] { return child_starts().size() == 2; }, 5s));
  const auto starts = child_starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1]["args"], nlohmann::json::array({"--update-rolled-back"}));
  EXPECT_EQ(starts[1]["ready"], nullptr);
}

TEST_F(Handover, ANewCopyThatNeverSignalsStaysInPlaceWithTheBackup) {
  release(old_, "Quillon Installer", "1.9.1");
  release(new_, "Quillon Installer", "1.9.2");
  const std::string new_bytes = qn::test::read_file(new_);
  prepare(old_, new_, "1.9.2");
  ::setenv("QN_UPDATE_APPLY", "yes", 1);
  ::setenv("QNTEST_CHILD_MODE", "stay", 1);
  ::setenv("QNTEST_CHILD_STAY_MS", "2500", 1);
  ::setenv("QNSIM_HANDOVER_READY_WAIT_MS", "600", 1);
  const ScriptReply reply = run();
  EXPECT_EQ(reply.err, "Startup unconfirmed. Backup retained.\r\n");
  EXPECT_EQ(outcome(), "unconfirmed");
  EXPECT_EQ(qn::test::read_file(old_), new_bytes);
  EXPECT_TRUE(fs::exists(backup_));
  EXPECT_EQ(child_starts().size(), 1u) << "the old copy is not restarted";
}

TEST_F(Handover, TheHandOverStopsBeforeReplacingWhenItCannotGoOnSafely) {
  release(old_, "Quillon Installer", "1.9.1");
  release(new_, "Quillon Installer", "1.9.2");
  const std::string old_bytes = qn::test::read_file(old_);
  prepare(old_, new_, "1.9.2");
  ::setenv("QN_UPDATE_APPLY", "yes", 1);

  // A backup already there.
  qn::test::write_file(backup_, "earlier");
  EXPECT_EQ(run().err, "Backup already exists\r\n");
  fs::remove(backup_);

  // The assistant does not end: the old copy runs on from its path.
  ::setenv("QNTEST_CHILD_MODE", "stay", 1);
  ::setenv("QNTEST_CHILD_STAY_MS", "3000", 1);
  const pid_t running = ::fork();
  ASSERT_GE(running, 0);
  if (running == 0) {
    ::execl(old_.c_str(), old_.c_str(), "--running", nullptr);
    ::_exit(127);
  }
  ASSERT_TRUE(qn::test::wait_until_true([&] { return child_starts().size() == 1; }, 5s));
  ::setenv("QN_UPDATE_PID", std::to_string(running).c_str(), 1);
  EXPECT_EQ(run().err, "Installer is still running\r\n");
  EXPECT_EQ(outcome(), "stopped");
  // Another process running the old image: Windows refuses to replace it.
  ::unsetenv("QN_UPDATE_PID");
  const ScriptReply in_use = run();
  EXPECT_EQ(in_use.exit_code, 1);
  EXPECT_NE(in_use.err.find("being used by another process"), std::string::npos) << in_use.err;
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);

  EXPECT_EQ(qn::test::read_file(old_), old_bytes);
  EXPECT_TRUE(fs::exists(new_));
  EXPECT_FALSE(fs::exists(backup_));
  EXPECT_EQ(child_starts().size(), 1u) << "nothing was started";
}

}  // namespace
}  // namespace winsim::powershell
