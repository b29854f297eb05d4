// Scheduled updates end to end: the mode set through qn-invoke creates the task and the
// per-user copy of the real assistant, and `winsim run-task` fires that task, so the copy runs
// its silent update against the loopback world on the simulated machine.
#include <stdlib.h>

#include <sstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/product_config.hpp"
#include "support/process.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"
#include "world.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Joins three kinds of process through files on the simulated machine. qn-invoke changes the
// setting and thereby the task list and the copy in bin; winsim fires the task; the copy leaves
// its traces in the journal, the log, the settings history and the shell trace, which the helpers
// read back. A test therefore registers the app and starts the world first, sets the mode next,
// since that creates the task, and fires it last.
constexpr std::uint64_t k_size = 10 * 1024 * 1024 + 2048;
constexpr std::string_view k_sid = "S-1-5-21-7-8-9-1001";
// Ends in the same SID as k_sid; the two literals have to change together, or run-task looks for a
// name that was never created.
const std::string k_task = "Quillon Installer AutoUpdate S-1-5-21-7-8-9-1001";

// The catalog endpoint answers 503, which leaves the cdn entry as the source of the package.
json scenario(const std::string& version) {
  return {
      {"packages", {{"x64", {{"build", {{"version", version}, {"arch", "x64"}, {"size", k_size}}}}}}},
      {"cdn", {{"x64", {{"package", "x64"}}}}},
      {"faults", json::array({{{"endpoint", "catalog"}, {"kind", "status"}, {"status", 503}}})},
  };
}

class ScheduledUpdate : public ::testing::Test {
 protected:
  ScheduledUpdate() {
    machine_.enter();
    // Set before any command runs, because the task name expected by the tests contains this SID.
    machine_.set_fact("sid", std::string(k_sid));
    // The fired task starts with the machine's environment: the headless shell records its
    // window calls there, and a shown window closes by itself.
    machine_.winsim({"put", "environment.json", "/QNSIM_SHELL_TRACE", json(trace().string()).dump()});
    // The last argument is JSON text, so the inner quotes make the value a string, as environment
    // values are. The path above goes through dump() for the same reason and to have its
    // backslashes or quotes escaped.
    machine_.winsim({"put", "environment.json", "/QNSIM_SHELL_CLOSE_AFTER_MS", "\"1500\""});
  }

  void start_world(const std::string& version) {
    world::World::Options options;
    options.root = dir_.path() / "world";
    options.scenario = scenario(version);
    options.machine = machine_.root();
    // Equals the limits of one invoke and one run_task together: 60 + 90 seconds.
    options.lifetime = std::chrono::seconds(150);
    auto started = world::World::start(std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    world_ = std::move(*started);
  }

  fs::path trace() const { return dir_.path() / "trace.jsonl"; }
  fs::path data_dir() const { return machine_.local_app_data() / std::string(k_app_identifier); }
  fs::path bin() const { return data_dir() / "bin"; }

  // Starts a fresh process for each command, so whatever a later call still knows was stored on
  // the machine. The first output line holding a reply is returned; without one the test fails and
  // gets a null value.
  nlohmann::ordered_json invoke(const std::string& command, const json& args) {
    test::ProcessRecipe recipe;
    // The program that runs is qn-invoke, but the file it copies into bin is the real assistant,
    // which the task then starts.
    recipe.argv = {QN_INVOKE_EXE, std::string("--copy-from=") + QN_INSTALLER_EXE, command, args.dump()};
    recipe.env_set = machine_.env();
    recipe.env_unset = {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"};
    recipe.limit = std::chrono::seconds(60);
    const auto result = test::run_process(recipe);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
      // Parsing without exceptions turns a line that is not JSON into a discarded value, which is
      // no object and is passed over.
      auto parsed = nlohmann::ordered_json::parse(line, nullptr, false);
      if (parsed.is_object() && parsed.contains("reply")) return parsed;
    }
    ADD_FAILURE() << "no reply: " << result.out;
    return nullptr;
  }

  test::ProcessResult run_task() {
    test::ProcessRecipe recipe;
    // No environment is handed over here: the fired program gets its own from the machine's
    // environment.json, filled in by the constructor.
    recipe.argv = {QN_WINSIM_EXE, "--root", machine_.root().string(), "run-task", k_task};
    recipe.limit = std::chrono::seconds(90);
    return test::run_process(recipe);
  }

  std::vector<json> journal(std::string_view program) const {
    std::vector<json> entries;
    std::istringstream lines(test::read_file(machine_.root() / "journal.jsonl"));
    for (std::string line; std::getline(lines, line);) {
      // Parsed strictly, so a damaged journal line throws and fails the test instead of being
      // dropped.
      auto entry = json::parse(line);
      if (entry.value("program", "") == program) entries.push_back(entry);
    }
    return entries;
  }
  json settings() const { return json::parse(test::read_file(data_dir() / "settings.json")); }
  std::string log_text() const { return test::read_file(data_dir() / "installer.log"); }
  std::string last_log_line() const {
    const std::string text = log_text();
    // For "x\n12 [auto] Y\n", end is 12 and start is 1, so 11 characters from index 2 give "12
    // [auto] Y", and the cut below leaves "[auto] Y". With a single line, rfind returns npos and
    // start + 1 wraps to 0, so the line is still taken whole.
    const auto end = text.find_last_not_of('\n');
    const auto start = text.rfind('\n', end);
    const std::string line = text.substr(start + 1, end - start);
    return line.substr(line.find("[auto]") == std::string::npos ? 0 : line.find("[auto]"));
  }
  std::vector<std::string> window_calls() const {
    std::vector<std::string> calls;
    // A run that never touched the shell may leave no trace file, which counts as no calls.
    if (!fs::exists(trace())) return calls;
    std::istringstream lines(test::read_file(trace()));
    for (std::string line; std::getline(lines, line);) {
      auto entry = json::parse(line, nullptr, false);
      if (!entry.is_object()) continue;
      // An event is joined to its call, so an "emit" of "auto-update-show" becomes
      // "emit:auto-update-show".
      calls.push_back(entry.value("call", "") + (entry.contains("event") ? ":" + entry.value("event", "") : ""));
    }
    return calls;
  }
  bool window_shown() const {
    for (const auto& call : window_calls()) {
      // A prefix match, so every call whose name begins with "show" counts.
      if (call.starts_with("show")) return true;
    }
    return false;
  }

  test::SimMachine machine_;
  test::TempDir dir_;
  std::unique_ptr<world::World> world_;
};

TEST_F(ScheduledUpdate, SettingTheModeCreatesTheTaskAndTheCopyAndOffRemovesThem) {
  const auto set = invoke("set_auto_update", {{"mode", "notify"}, {"days", 7}});
  // The reply is an ordered_json, so the dumped text also fixes the order of the keys.
  EXPECT_EQ(set["value"].dump(), R"({"mode":"notify","task_ok":true,"days":7})");
  const json tasks = json::parse(test::read_file(machine_.root() / "tasks.json"))["tasks"];
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0]["name"], k_task);
  // The definition is stored as hex text, so this checks its first two bytes, FF FE, the byte
  // order mark of little-endian UTF-16.
  EXPECT_TRUE(tasks[0]["definition_hex"].get<std::string>().starts_with("fffe"));
  EXPECT_EQ(tasks[0]["actions"][0]["command"], (bin() / "quillon-installer.exe").string());
  EXPECT_EQ(test::read_file(bin() / "version.txt"), "1.9.1");
  EXPECT_EQ(test::read_file(bin() / "quillon-installer.exe"), test::read_file(QN_INSTALLER_EXE));
  EXPECT_EQ(invoke("get_auto_update", json::object())["value"].dump(), R"({"mode":"notify","task_ok":true,"days":7})");

  // No days are sent this time; the 7 in the reply comes from the setting stored by the first
  // command.
  EXPECT_EQ(invoke("set_auto_update", {{"mode", "off"}})["value"].dump(), R"({"mode":"off","task_ok":false,"days":7})");
  EXPECT_TRUE(json::parse(test::read_file(machine_.root() / "tasks.json"))["tasks"].empty());
  EXPECT_FALSE(fs::exists(bin()));
}

TEST_F(ScheduledUpdate, TheFiredTaskInstallsTheNewerAppSilentlyAndEnds) {
  // An older version must be registered, or the run would end as Absent without installing
  // anything.
  machine_.winsim({"appx-register", "Ostrel.Pavik_26.0.0.0_x64__7h3mwtk5r9fe1"});
  start_world("26.1.0.0");
  ASSERT_EQ(invoke("set_auto_update", {{"mode", "auto"}, {"days", 1}})["value"]["task_ok"], true);

  const auto run = run_task();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(last_log_line(), R"([auto] Installed version=Some("26.1.0.0"))");
  const auto toasts = journal("toast");
  ASSERT_EQ(toasts.size(), 1u);
  const std::string document = toasts[0]["document"];
  const std::string english =
      "<text>Quillon Updated Automatically</text><text>Silently updated to official release v26.1.0.0 in the "
      "background.</text>";
  const std::string chinese = "<text>Quillon 已自动更新</text><text>已在后台静默升级至官方最新版 v26.1.0.0。</text>";
  // The test does not fix the interface language of the fired copy, so either wording passes.
  EXPECT_TRUE(document.find(english) != std::string::npos || document.find(chinese) != std::string::npos) << document;
  EXPECT_EQ(toasts[0]["notifier"], "Ostrel.Pavik_7h3mwtk5r9fe1!App");
  const json entry = settings()["history"][0];
  EXPECT_EQ(entry["source"], "scheduled");
  EXPECT_EQ(entry["status"], "installed");
  EXPECT_EQ(entry["version"], "26.1.0.0");
  EXPECT_FALSE(window_shown());
  const auto fired = journal("task-scheduler");
  ASSERT_EQ(fired.size(), 1u);
  // The outer parentheses keep the preprocessor from splitting the braces at their comma. Two
  // plain strings in braces make a JSON array, not an object.
  EXPECT_EQ(fired[0]["argv"], (json{(bin() / "quillon-installer.exe").string(), "--auto-update"}));
}

TEST_F(ScheduledUpdate, WithTheAppRunningTheRunDefersAndShowsTheWindow) {
  machine_.winsim({"appx-register", "Ostrel.Pavik_26.0.0.0_x64__7h3mwtk5r9fe1"});
  // The executable lies in the folder of the very package registered above, which ties the process
  // to the installed app.
  machine_.winsim({"process-add", "4242",
                   "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_26.0.0.0_x64__7h3mwtk5r9fe1\\Pavik.exe"});
  start_world("26.1.0.0");
  ASSERT_EQ(invoke("set_auto_update", {{"mode", "auto"}})["value"]["task_ok"], true);

  const auto run = run_task();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Searched in the whole log rather than in the last line, as more may be logged once the window
  // is open.
  EXPECT_NE(log_text().find(R"([auto] Deferred("QUILLON_RUNNING") version=Some("26.1.0.0"))"), std::string::npos);
  EXPECT_TRUE(window_shown());
  const auto calls = window_calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "emit:auto-update-show"), calls.end()) << json(calls).dump();
  EXPECT_TRUE(journal("toast").empty());
}

TEST_F(ScheduledUpdate, NotifyFindsTheUpdateAndShowsTheWindow) {
  machine_.winsim({"appx-register", "Ostrel.Pavik_26.0.0.0_x64__7h3mwtk5r9fe1"});
  start_world("26.1.0.0");
  ASSERT_EQ(invoke("set_auto_update", {{"mode", "notify"}})["value"]["task_ok"], true);
  // The run opens a window yet still ends within its limit, because the shell closes it after 1500
  // ms.
  EXPECT_EQ(run_task().exit_code, 0);
  EXPECT_NE(log_text().find(R"([auto] Available version=Some("26.1.0.0"))"), std::string::npos);
  EXPECT_TRUE(window_shown());
  EXPECT_EQ(settings()["history"][0]["status"], "available");
}

TEST_F(ScheduledUpdate, WithoutTheAppInstalledTheRunEndsSilently) {
  // The world does offer a version, so "Absent" can only come from the missing registration.
  start_world("26.1.0.0");
  ASSERT_EQ(invoke("set_auto_update", {{"mode", "auto"}})["value"]["task_ok"], true);
  EXPECT_EQ(run_task().exit_code, 0);
  EXPECT_EQ(last_log_line(), "[auto] Absent version=None");
  EXPECT_FALSE(window_shown());
  EXPECT_EQ(settings()["history"][0]["status"], "absent");
}

}  // namespace
}  // namespace qn
