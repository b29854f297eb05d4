// The self-update across its three processes on a simulated machine: a signed portable copy of
// the assistant's libraries (qn-invoke) asks the loopback world for the newest release, stages
// it, starts the hand-over script in the PowerShell stand-in and ends; the script swaps the
// executable and starts the new copy, which either reaches its styled show (the real
// executable on the trace shell) or exits at once and is rolled back.
#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "exe_signature.hpp"
#include "exe_version.hpp"
#include "file_io.hpp"
#include "support/bounded_wait.hpp"
#include "support/process.hpp"
#include "support/signed_packages.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"
#include "world.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// Checks a program that replaces its own file while other processes carry on the work. SetUp
// places a signed 1.9.1 copy in the portable folder and starts one world; serve_release then
// offers a 1.9.2 file, and update_installer runs the copy against it. Because the hand-over
// continues after that command has ended, tests poll the machine's journal for its end before they
// compare file digests. Refused releases must leave the copy's digest unchanged and no staging
// folder behind.
constexpr const char* k_product = "Quillon Installer";

const world::SigningIdentity& other_signer() {
  world::SignerProfile profile;
  profile.publisher_subject = "CN=Someone Else, O=Elsewhere, C=US";
  profile.root_subject = "CN=Elsewhere Root, O=Elsewhere, C=US";
  return test::signer_with(profile);
}

class SelfUpdateEndToEnd : public ::testing::Test {
 protected:
  // The setup sits here rather than in a constructor because ASSERT macros cannot be used there. A
  // fatal failure, even one inside make_copy, keeps the test body from running.
  void SetUp() override {
    machine_.enter();
    test::trust_signer(machine_.root(), test::store_signer());
    // This signer is trusted as well, so a release signed by it is refused for being someone
    // else's, not for an unknown root.
    test::trust_signer(machine_.root(), other_signer());
    fs::create_directories(portable_);
    fs::create_directories(releases_);
    world::World::Options options;
    options.root = world_root_;
    options.machine = machine_.root();
    options.lifetime = std::chrono::seconds(180);
    auto started = world::World::start(std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    world_ = std::move(*started);
    make_copy(QN_INVOKE_EXE, exe_, k_product, "1.9.1", &test::store_signer());
    // Taken only after make_copy is done, since adding version information and signing both change
    // the bytes.
    old_digest_ = digest(exe_);
  }

  // A copy without its debugging sections (a release stays within the 64 MiB limit), with
  // version information, signed.
  static void make_copy(const fs::path& program, const fs::path& to, const std::string& product,
                        const std::string& version, const world::SigningIdentity* signer) {
    // The result goes to a new file, so the built program itself is never altered by the steps
    // that follow.
    test::ProcessRecipe strip;
    strip.argv = {"/usr/bin/objcopy", "--strip-debug", program.string(), to.string()};
    ASSERT_EQ(test::run_process(strip).exit_code, 0);
    // The version information has to go in before the signature, which covers the file's contents
    // and would no longer match after a later edit. A null signer leaves the copy unsigned.
    ASSERT_TRUE(world::add_version_info(to, {product, version}));
    if (signer != nullptr) {
      ASSERT_TRUE(world::sign_executable(to, *signer));
    }
  }

  // The newest release is 1.9.2, with that executable and checksum list (by default the right
  // digest of the executable).
  void serve_release(const fs::path& release, std::optional<std::string> sums = std::nullopt) {
    // The release must already have its final bytes here: any change after this call would no
    // longer match the listed digest. The local name hides the fixture's digest() within this
    // function.
    const std::string digest = *world::sha256_file(release);
    // The default list opens with an entry for another file, 64 times 'a', and ends its lines with
    // CRLF. The reader must therefore choose the entry by file name and cope with the carriage
    // return. A given list replaces all of it.
    const std::string list = sums.value_or(std::string(64, 'a') + "  other.msix\r\n" + digest +
                                           "  quillon-installer.exe\r\n");
    // Changes what the running world serves, so one test can offer several releases in turn
    // without a restart.
    auto set = world_->set_scenario(
        {{"releases",
          {{"latest", {{"version", "1.9.2"}}},
           {"files", {{"1.9.2", {{"SHA256SUMS.txt", {{"text", list}}}, {"quillon-installer.exe", {{"file", release.string()}}}}}}}}}});
    ASSERT_TRUE(set) << set.error();
  }

  test::ProcessResult invoke(const fs::path& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& extra = {}) {
    test::ProcessRecipe recipe;
    recipe.argv = {program.string()};
    recipe.argv.insert(recipe.argv.end(), args.begin(), args.end());
    recipe.env_set = machine_.env();
    recipe.env_set["QNSIM_HANDOVER_EXIT_WAIT_MS"] = "10000";
    recipe.env_set["QNSIM_HANDOVER_READY_WAIT_MS"] = "20000";
    // Applied last, so a test can override the machine's values and the two waits above.
    for (const auto& [name, value] : extra) recipe.env_set[name] = value;
    // Besides the proxies, QN_INSTALLER_READY is removed, so that a value inherited from the
    // test's own environment cannot reach the started program.
    recipe.env_unset = {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy",
                        "QN_INSTALLER_READY"};
    recipe.limit = std::chrono::seconds(90);
    return test::run_process(recipe);
  }

  test::ProcessResult update_installer(const std::map<std::string, std::string>& extra = {}) {
    // The version asked for has to be the one serve_release offers, which is always 1.9.2.
    return invoke(exe_, {"update_installer", R"({"version":"1.9.2"})"}, extra);
  }

  std::vector<json> journal(const std::string& program) const {
    std::vector<json> entries;
    // A journal that does not exist yet simply yields no lines, so this can be polled, or expected
    // to be empty, before anything was written.
    std::ifstream in(machine_.root() / "journal.jsonl");
    for (std::string line; std::getline(in, line);) {
      auto entry = json::parse(line);
      if (entry["program"] == program) entries.push_back(std::move(entry));
    }
    return entries;
  }

  // The hand-over run's end (the checks-only runs end as "checked").
  std::optional<json> handover_end() const {
    // Gives nothing while the hand-over is still running, which is what the polling tests wait on.
    for (const auto& entry : journal("update-handover-end")) {
      if (entry["outcome"] != "checked") return entry;
    }
    return std::nullopt;
  }

  // Directory order is unspecified, so callers first assert that there is exactly one folder
  // before they use its index 0.
  std::vector<fs::path> staging_folders() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(portable_)) {
      if (entry.path().filename().string().starts_with("Quillon-Installer-backup-")) found.push_back(entry.path());
    }
    return found;
  }

  // The command's reply among the lines (the exit request may come first).
  static std::string reply_line(const test::ProcessResult& result) {
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
      // Compares the raw text, so it relies on "reply" being the first key of the line.
      if (line.starts_with(R"({"reply")")) return line;
    }
    return "";
  }

  // A file that cannot be read gives the word "missing", which never equals a real digest, so a
  // comparison fails with a readable value instead of throwing.
  static std::string digest(const fs::path& file) { return world::sha256_file(file).value_or("missing"); }

  test::SimMachine machine_;
  // These initializers run in the order of declaration, and each path is built from those above
  // it, so the order must stay.
  fs::path base_ = machine_.root().parent_path();
  fs::path world_root_ = base_ / "world";
  fs::path portable_ = base_ / "portable";
  fs::path releases_ = base_ / "releases";
  fs::path exe_ = portable_ / "quillon-installer.exe";
  std::string old_digest_;
  std::unique_ptr<world::World> world_;
};

TEST_F(SelfUpdateEndToEnd, ANewerSignedReleaseReplacesTheRunningCopyAndConfirmsItsStyledShow) {
  const fs::path release = releases_ / "quillon-installer.exe";
  make_copy(QN_INSTALLER_EXE, release, k_product, "1.9.2", &test::store_signer());
  // The sanitizer build's executable stays larger than a release may be even without its
  // debug sections; the plain build runs this walk.
  if (fs::file_size(release) > 64ull * 1024 * 1024) GTEST_SKIP() << "the assistant is larger than a release may be";
  serve_release(release);
  const fs::path trace = base_ / "trace.jsonl";
  // The variables pass from this command through the script to the new copy. Its styled show comes
  // after 300 ms, well inside the 20,000 ms ready wait, and the window closes by itself after
  // 5,000 ms.
  const auto result = update_installer({{"QNSIM_SHELL_TRACE", trace.string()},
                                        {"QNSIM_SHELL_STYLED_AFTER_MS", "300"},
                                        {"QNSIM_SHELL_CLOSE_AFTER_MS", "5000"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(reply_line(result), R"({"reply":"update_installer","ok":true,"value":null})");
  EXPECT_NE(result.out.find(R"("exit":0)"), std::string::npos) << result.out;

  // The command has already ended by now while the script is still at work. The 60 seconds leave
  // room for both of its waits, 10 + 20 seconds.
  ASSERT_TRUE(test::wait_until_true([&] { return handover_end().has_value(); }, 60s, 50ms));
  EXPECT_EQ((*handover_end())["outcome"], "confirmed") << handover_end()->dump();
  EXPECT_EQ(digest(exe_), digest(release));
  const auto staging = staging_folders();
  ASSERT_EQ(staging.size(), 1u);
  // After success the staging folder keeps the old program as previous.exe, while update.exe is
  // gone because it has taken the program's place.
  EXPECT_EQ(digest(staging[0] / "previous.exe"), old_digest_);
  EXPECT_FALSE(fs::exists(staging[0] / "update.exe"));
  // The new copy is the one that reached its styled show.
  const std::string shown = test::read_file(trace);
  EXPECT_NE(shown.find(R"("args":{"styled":true},"call":"invoke","command":"show_window")"), std::string::npos) << shown;
  const auto runs = journal("powershell.exe");
  // Two runs that only check the release, then the hand-over itself.
  ASSERT_EQ(runs.size(), 3u);
  for (const auto& run : runs) {
    EXPECT_EQ(run["argv"][0], "-NoProfile");
    EXPECT_EQ(run["argv"][2], "-Command");
    EXPECT_EQ(run["ps_module_path_inherited"], false);
  }
}

TEST_F(SelfUpdateEndToEnd, ANewCopyThatExitsAtOnceIsRolledBackAndTheOldCopyRestarts) {
  const fs::path release = releases_ / "quillon-installer.exe";
  make_copy(QN_READY_CHILD_EXE, release, k_product, "1.9.2", &test::store_signer());
  serve_release(release);
  // The child program in the release reads its mode from the inherited environment and here ends
  // before it can report being ready.
  const auto result = update_installer({{"QNTEST_CHILD_MODE", "exit"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;

  ASSERT_TRUE(test::wait_until_true([&] { return handover_end().has_value(); }, 60s, 50ms));
  EXPECT_EQ((*handover_end())["outcome"], "rolled back");
  EXPECT_EQ((*handover_end())["message"], "Installer exited before the UI was ready");
  EXPECT_EQ(digest(exe_), old_digest_);
  const auto staging = staging_folders();
  ASSERT_EQ(staging.size(), 1u);
  // The failed program is back in the staging folder under its staged name, with its bytes
  // unchanged.
  EXPECT_EQ(digest(staging[0] / "update.exe"), digest(release));
  const auto starts = journal("update-handover-start");
  // The first start is the new copy, the second the restored one, which learns of the rollback
  // only through its argument.
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1]["file"], exe_.string());
  EXPECT_EQ(starts[1]["args"], json::array({"--update-rolled-back"}));

  // A copy started so tells its interface.
  const auto info = invoke(exe_, {"--update-rolled-back", "app_info"});
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_NE(info.out.find(R"("update_rolled_back":true)"), std::string::npos) << info.out;
}

TEST_F(SelfUpdateEndToEnd, AReleaseThatFailsAnyCheckIsRefusedAndNothingChanges) {
  struct Case {
    const char* name;
    std::string product;
    const world::SigningIdentity* signer;
    std::optional<std::string> sums;
    std::optional<std::uintmax_t> size;  // the release file cut or grown to this many bytes
    std::size_t script_runs;  // the assistant's own checks refuse before the second run
  };
  const std::string wrong_digest = std::string(64, 'b') + "  quillon-installer.exe\n";
  // The last number of each row tells where the refusal falls. Digest, size and list errors stop
  // after one script run; a foreign certificate or product name is found only in the second.
  const Case cases[] = {
      {"another certificate", k_product, &other_signer(), std::nullopt, std::nullopt, 2},
      {"another product", "Quillon Helper", &test::store_signer(), std::nullopt, std::nullopt, 2},
      {"a wrong digest", k_product, &test::store_signer(), wrong_digest, std::nullopt, 1},
      {"an empty body", k_product, &test::store_signer(), std::nullopt, 0, 1},
      {"a body one byte over 64 MiB", k_product, &test::store_signer(), std::nullopt, 64u * 1024 * 1024 + 1, 1},
      {"a list naming the program twice", k_product, &test::store_signer(), wrong_digest + wrong_digest,
       std::nullopt, 1},
  };
  std::size_t runs_before = 0;
  for (const Case& c : cases) {
    const fs::path release = releases_ / (std::string(c.name) + ".exe");
    make_copy(QN_READY_CHILD_EXE, release, c.product, "1.9.2", c.signer);
    // Tests whether a size is given, not its value, so the 0 of the empty body does cut the file.
    // Serving comes afterwards, so the listed digest matches the resized file and cannot be the
    // cause of the refusal.
    if (c.size) fs::resize_file(release, *c.size);
    serve_release(release, c.sums);
    const auto result = update_installer();
    EXPECT_EQ(result.exit_code, 1) << c.name;
    EXPECT_NE(reply_line(result).find(R"("code":"UPDATE_UNVERIFIED")"), std::string::npos) << c.name << result.out;
    EXPECT_EQ(digest(exe_), old_digest_) << c.name;
    EXPECT_TRUE(staging_folders().empty()) << c.name;
    // The journal grows over all cases, so each one is judged by the difference: a total going
    // from 2 to 4 means 2 runs for that case.
    const std::size_t runs = journal("powershell.exe").size();
    EXPECT_EQ(runs - runs_before, c.script_runs) << c.name;
    runs_before = runs;
  }
  EXPECT_FALSE(handover_end().has_value()) << "no hand-over was started";
}

TEST_F(SelfUpdateEndToEnd, ASetupInstallationOrThePerUserCopyIsNotUpdatedHere) {
  const fs::path release = releases_ / "quillon-installer.exe";
  make_copy(QN_READY_CHILD_EXE, release, k_product, "1.9.2", &test::store_signer());
  serve_release(release);
  fs::create_directory(portable_ / "uninstall.exe");  // a folder of that name counts too
  auto refused = update_installer();
  EXPECT_NE(reply_line(refused).find(R"("code":"UPDATE_UNVERIFIED")"), std::string::npos) << refused.out;
  // Removed again so that the next refusal can only be due to the program's location.
  fs::remove(portable_ / "uninstall.exe");

  const fs::path per_user = machine_.local_app_data() / "org.vemnu.quillon-installer" / "bin" / "quillon-installer.exe";
  fs::create_directories(per_user.parent_path());
  // A plain copy keeps the version information and the signature, so the file differs from the
  // portable one in nothing but its path.
  fs::copy_file(exe_, per_user);
  refused = invoke(per_user, {"update_installer", R"({"version":"1.9.2"})"});
  EXPECT_NE(reply_line(refused).find(R"("code":"UPDATE_UNVERIFIED")"), std::string::npos) << refused.out;
  // A refused release costs at least one script run; none at all shows that the location is judged
  // before the release is looked at by a script.
  EXPECT_TRUE(journal("powershell.exe").empty()) << "refused before any script run";
}

}  // namespace
}  // namespace qn
