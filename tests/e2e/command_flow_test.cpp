// The wizard's commands driven through qn-invoke against the loopback world on a simulated
// machine: download, verify and install with their events, and a paused download resumed.
#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e_world.hpp"
#include "invoke_script.hpp"
#include "support/process.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"
#include "world.hpp"

namespace qn {
namespace {

using nlohmann::json;

constexpr std::uint64_t k_size = 10 * 1024 * 1024 + 512;  // above the smallest size a real package has

json scenario() {
  return {
      {"packages", {{"x64", {{"build", {{"version", "1.2.3.4"}, {"arch", "x64"}, {"size", k_size}}}}}}},
      {"cdn", {{"x64", {{"package", "x64"}}}}},
      {"faults", json::array({{{"endpoint", "catalog"}, {"kind", "status"}, {"status", 503}}})},
  };
}

struct Output : test::InvokeOutput {
  std::vector<std::string> sequence() const {
    std::vector<std::string> names;
    for (const auto& line : lines) {
      if (line.contains("reply")) names.push_back("reply:" + line["reply"].get<std::string>());
      if (!line.contains("event") || line["event"] == "download-progress" || line["event"] == "download-status") continue;
      // A run of the same event counts once: the number of steps is the flow's business.
      const std::string name = "event:" + line["event"].get<std::string>();
      if (names.empty() || names.back() != name) names.push_back(name);
    }
    return names;
  }
};

class CommandFlowTest : public ::testing::Test {
 protected:
  CommandFlowTest() {
    machine_.enter();
    world_ = test::start_e2e_world(machine_, dir_.path() / "world", scenario());
  }

  Output invoke(const std::vector<json>& script, const std::vector<std::string>& start_options = {}) {
    return Output{test::run_invoke_script(machine_, QN_INVOKE_EXE, script, start_options)};
  }

  std::filesystem::path data_dir() const {
    return machine_.local_app_data() / "org.vemnu.quillon-installer";
  }

  // The journal entries of one stand-in program, in order.
  std::vector<json> journal_of(const std::string& program) const {
    std::vector<json> entries;
    std::istringstream lines(test::read_file(machine_.root() / "journal.jsonl"));
    for (std::string line; std::getline(lines, line);) {
      json entry = json::parse(line);
      if (entry["program"] == program) entries.push_back(std::move(entry));
    }
    return entries;
  }

  std::filesystem::path package_dir() const {
    return machine_.root() / "Users/user/AppData/Local/org.vemnu.quillon-installer/packages";
  }

  test::TempDir dir_;
  test::SimMachine machine_;
  std::unique_ptr<world::World> world_;
};

TEST_F(CommandFlowTest, DownloadVerifyAndInstallWithTheirEventsInOrder) {
  ASSERT_TRUE(world_);
  const Output out = invoke({
      {{"invoke", "check_env"}},
      {{"invoke", "start_download"}, {"args", {{"mode", "guided"}}}},
      {{"wait_event", {"download-done", "download-error"}}, {"timeout_ms", 60000}},
      {{"invoke", "verify_package"}},
      {{"invoke", "install_package"}, {"args", {{"firstInstall", true}}}},
      {{"invoke", "app_info"}},
  });
  ASSERT_EQ(out.exit_code, 0);
  const auto checks = out.reply("check_env");
  ASSERT_TRUE(checks["ok"]) << checks.dump();
  std::vector<std::string> ids;
  for (const auto& item : checks["value"]) ids.push_back(item["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"os", "arch", "disk", "appx", "net", "admin"}));

  const auto start = out.reply("start_download");
  ASSERT_TRUE(start["ok"]) << start.dump();
  // Keys in the record's order; a fresh download has nothing saved yet.
  std::vector<std::string> keys;
  for (const auto& [key, value] : start["value"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"url", "dest", "source", "source_label", "resumed_from", "total", "complete"}));
  EXPECT_EQ(start["value"]["resumed_from"], 0);
  EXPECT_EQ(start["value"]["complete"], false);

  EXPECT_EQ(out.sequence(), (std::vector<std::string>{"reply:check_env", "reply:start_download", "event:download-done",
                                                      "reply:verify_package", "event:install-progress",
                                                      "reply:install_package",
                                                      "reply:app_info"}))
      << out.lines.size();
  const auto verified = out.reply("verify_package");
  ASSERT_TRUE(verified["ok"]) << verified.dump();
  EXPECT_EQ(verified["value"]["size"], k_size);
  const auto installed = out.reply("install_package");
  ASSERT_TRUE(installed["ok"]) << installed.dump();
  EXPECT_EQ(installed["value"].dump(), R"({"version":"1.2.3.4","provisioned_only":false,"already_current":false})");
  EXPECT_EQ(out.reply("app_info")["value"]["registered_version"], "1.2.3.4");
}

TEST_F(CommandFlowTest, AnInstallWithoutRoomToUnpackEndsWithTheSpaceAdvice) {
  ASSERT_TRUE(world_);
  const Output downloaded = invoke({
      {{"invoke", "start_download"}, {"args", {{"mode", "guided"}}}},
      {{"wait_event", {"download-done", "download-error"}}, {"timeout_ms", 60000}},
  });
  ASSERT_EQ(downloaded.exit_code, 0);
  ASSERT_TRUE(downloaded.reply("start_download")["ok"]);

  // Room for the download was there; now the system drive holds less than the unpacked package.
  machine_.winsim({"drive-set", "C", "fixed", std::to_string(k_size / 2), "."});
  const Output out = invoke({
      {{"invoke", "set_language"}, {"args", {{"language", "en"}}}},
      {{"invoke", "verify_package"}},
      {{"invoke", "install_package"}, {"args", {{"firstInstall", true}}}},
  });
  ASSERT_EQ(out.exit_code, 0);
  ASSERT_TRUE(out.reply("verify_package")["ok"]) << out.reply("verify_package").dump();
  const auto installed = out.reply("install_package");
  EXPECT_FALSE(installed["ok"]);
  EXPECT_EQ(installed["value"]["code"], "0x80070070") << installed.dump();
  EXPECT_EQ(installed["value"]["message"], "Not enough free space to unpack the MSIX");
}

TEST_F(CommandFlowTest, ALaunchThatExplorerRefusesIsUnconfirmed) {
  const struct {
    std::string name;
    std::vector<std::vector<std::string>> registration;  // winsim calls
  } cases[] = {
      {"another family", {{"appx-register", "Ostrel.Pavik_1.2.3.4_x64__8k4nxul6s0gf2"}}},
      {"another app id",
       {{"appx-register", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"},
        {"put", "packages.json", "/users/user/0/applications", R"(["Main"])"}}},
  };
  for (const auto& c : cases) {
    machine_.winsim({"put", "packages.json", "/users/user", "[]"});
    for (const auto& call : c.registration) machine_.winsim(call);
    const Output out = invoke({
        {{"invoke", "set_language"}, {"args", {{"language", "en"}}}},
        {{"invoke", "launch_app"}},
    });
    ASSERT_EQ(out.exit_code, 0) << c.name;
    const auto launched = out.reply("launch_app");
    EXPECT_FALSE(launched["ok"]) << c.name;
    EXPECT_EQ(launched["value"]["code"], "LAUNCH_UNCONFIRMED") << c.name << ": " << launched.dump();

    // Explorer showed its message and started nothing.
    std::istringstream journal(test::read_file(machine_.root() / "journal.jsonl"));
    json last_explorer;
    for (std::string line; std::getline(journal, line);) {
      const json entry = json::parse(line);
      if (entry["program"] == "explorer.exe") last_explorer = entry;
    }
    EXPECT_EQ(last_explorer["message_box"],
              "Windows cannot find 'shell:AppsFolder\\Ostrel.Pavik_7h3mwtk5r9fe1!App'. Make sure you typed the name "
              "correctly, and then try again.")
        << c.name;
    const json processes = json::parse(test::read_file(machine_.root() / "processes.json"))["processes"];
    for (const auto& process : processes) {
      EXPECT_EQ(process["image"].get<std::string>().find("Ostrel.Pavik"), std::string::npos) << c.name;
    }
  }
}

TEST_F(CommandFlowTest, APausedDownloadResumesFromTheSavedBytes) {
  ASSERT_TRUE(world_);
  // Slow enough that the pause lands mid-way.
  ASSERT_TRUE(world_->add_fault({{"endpoint", "cdn.get"}, {"kind", "rate"}, {"bytes_per_second", 256 * 1024}}));
  const Output paused = invoke({
      {{"invoke", "start_download"}},
      {{"wait_event", "download-progress"}, {"timeout_ms", 30000}},
      {{"sleep_ms", 500}},
      {{"invoke", "pause_download"}},
      {{"wait_event", {"download-paused", "download-done", "download-error"}}, {"timeout_ms", 30000}},
      // The busy flag is clear again once the worker has reported.
      {{"invoke", "discard_package"}, {"args", {{"arch", "bogus"}}}},
  });
  ASSERT_EQ(paused.exit_code, 0);
  const auto sequence = paused.sequence();
  ASSERT_NE(std::ranges::find(sequence, "event:download-paused"), sequence.end());
  for (const auto& line : paused.lines) {
    if (line.value("event", "") == "download-paused") {
      EXPECT_EQ(line["payload"], json::object());
    }
  }
  EXPECT_EQ(paused.reply("discard_package")["value"]["code"], "BAD_ARCH");

  world_->clear_faults();
  const Output resumed = invoke({
      {{"invoke", "start_download"}},
      {{"wait_event", {"download-done", "download-error"}}, {"timeout_ms", 60000}},
      {{"invoke", "verify_package"}},
  });
  ASSERT_EQ(resumed.exit_code, 0);
  const auto start = resumed.reply("start_download");
  ASSERT_TRUE(start["ok"]) << start.dump();
  EXPECT_GT(start["value"]["resumed_from"].get<std::uint64_t>(), 0u);
  EXPECT_LT(start["value"]["resumed_from"].get<std::uint64_t>(), k_size);
  EXPECT_TRUE(resumed.reply("verify_package")["ok"]) << resumed.reply("verify_package").dump();
}

TEST_F(CommandFlowTest, TheMachineChecksAndTheLogViewInTheSavedLanguage) {
  ASSERT_TRUE(world_);
  constexpr std::uint64_t k_gib = 1024ull * 1024 * 1024;
  machine_.set_fact("build", "19040");
  machine_.winsim({"reg-set", "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "DisplayVersion", "REG_SZ", "2004"});
  machine_.set_fact("cpu", "arm64");
  machine_.winsim({"service-set", "AppXSvc", "disabled"});
  machine_.winsim({"drive-set", "C", "fixed", std::to_string(3 * k_gib), "."});
  machine_.winsim({"drive-set", "G", "fixed", std::to_string(4 * k_gib)});
  const Output out = invoke({
      {{"invoke", "set_language"}, {"args", {{"language", "en"}}}},
      {{"invoke", "check_env"}, {"args", {{"arch", "x64"}}}},
      {{"invoke", "get_last_log"}, {"args", {{"currentOnly", true}}}},
  });
  ASSERT_EQ(out.exit_code, 0);
  const auto checks = out.reply("check_env");
  ASSERT_TRUE(checks["ok"]) << checks.dump();
  ASSERT_EQ(checks["value"].size(), 6u);
  // Keys in the record's order; the machine's own architecture, not the argument's.
  EXPECT_EQ(checks["value"][0].dump(),
            R"({"id":"os","title":"Operating System","detail":"Windows 10 2004 (Build 19040), requires Build 19041 or later","status":"fail"})");
  EXPECT_EQ(checks["value"][1]["detail"], "arm64, matched package Quillon-arm64.msix");
  EXPECT_EQ(checks["value"][2]["detail"], "Drive C: 3.0 GB free (requires ≥ 4 GB)");
  EXPECT_EQ(checks["value"][3]["status"], "warn");

  const auto log = out.reply("get_last_log");
  ASSERT_TRUE(log["ok"]) << log.dump();
  const std::string text = log["value"];
  EXPECT_NE(text.find("[env] fail os: Windows 10 2004 (Build 19040)"), std::string::npos) << text;
  EXPECT_EQ(text.find(machine_.root().string()), std::string::npos) << text;
}

// The elevated copy started here is qn-invoke itself, which ends at once on arguments without a
// command; what matters is what the asker logged, handed over and asked of its shell.
TEST_F(CommandFlowTest, RestartElevatedHandsOverTheResumeArgumentsAndAsksToExit) {
  ASSERT_TRUE(world_);
  const std::filesystem::path pkg_dir = dir_.path() / "my packages";
  struct Case {
    const char* consent;
    bool accepted;
    std::vector<std::string> log_lines;
  };
  const Case cases[] = {
      {"accept", true, {"[elevate] request: install", "[elevate] accepted, handing over to elevated instance"}},
      {"decline", false, {"[elevate] request: install", "[elevate] [UAC_CANCELLED] Administrator permission was not granted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.consent);
    machine_.set_fact("uac_consent", c.consent);
    std::filesystem::remove(machine_.root() / "journal.jsonl");
    std::filesystem::remove(data_dir() / "installer.log");
    const Output out = invoke({{{"invoke", "set_language"}, {"args", {{"language", "en"}}}},
                               {{"invoke", "restart_elevated_cmd"}, {"args", {{"action", "install"}, {"firstInstall", true}}}}},
                              {"--pkg-dir=" + pkg_dir.string()});
    EXPECT_EQ(out.exit_code, 0);
    const auto reply = out.reply("restart_elevated_cmd");
    EXPECT_EQ(reply["ok"], c.accepted) << reply.dump();
    if (c.accepted) {
      EXPECT_EQ(reply["value"], nullptr);
    } else {
      EXPECT_EQ(reply["value"]["code"], "UAC_CANCELLED");
    }
    std::vector<std::string> exits;
    for (const auto& line : out.lines) {
      if (line.contains("exit")) exits.push_back(line.dump());
    }
    EXPECT_EQ(exits, c.accepted ? std::vector<std::string>{R"({"exit":0})"} : std::vector<std::string>{});

    const std::vector<json> prompts = journal_of("uac-elevate");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0]["argv"], json({"--resume=install", "--pkg-dir=" + pkg_dir.string(),
                                        "--data-dir=" + machine_.local_app_data().string(), "--resume-first-install"}));
    EXPECT_EQ(prompts[0]["started"], c.accepted);

    std::vector<std::string> elevate_lines;
    std::istringstream log(test::read_file(data_dir() / "installer.log"));
    for (std::string line; std::getline(log, line);) {
      if (const auto at = line.find("[elevate]"); at != std::string::npos) elevate_lines.push_back(line.substr(at));
    }
    EXPECT_EQ(elevate_lines, c.log_lines);
  }
}

}  // namespace
}  // namespace qn
