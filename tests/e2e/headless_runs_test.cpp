// The real executable's headless runs on a simulated machine against the loopback world: the
// check, the silent installation for the user and the machine, the download, the offline
// export, the instance name, the caller's log file and a download killed mid-way.
#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "download/companion_files.hpp"
#include "platform/named_objects.hpp"
#include "support/process.hpp"
#include "support/sha256sum_check.hpp"
#include "support/sim_machine.hpp"
#include "world.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::uint64_t k_size = 10 * 1024 * 1024 + 4096;
constexpr const char* k_full_name = "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1";

json package(const std::string& version, const std::string& arch) {
  return {{"build", {{"version", version}, {"arch", arch}, {"size", k_size}}}};
}

// The CDN offers the version; the Store offers nothing (so the CDN is the source).
json scenario(const std::string& version = "1.2.3.4", json faults = json::array()) {
  faults.push_back({{"endpoint", "catalog"}, {"kind", "status"}, {"status", 503}});
  return {{"packages", {{"x64", package(version, "x64")}, {"arm64", package(version, "arm64")}}},
          {"cdn", {{"x64", {{"package", "x64"}}}, {"arm64", {{"package", "arm64"}}}}},
          {"faults", std::move(faults)}};
}

class HeadlessRuns : public ::testing::Test {
 protected:
  HeadlessRuns() {
    machine_.enter();
    fs::create_directories(home_);
    machine_.winsim({"reg-set", "HKCU\\Control Panel\\Desktop", "PreferredUILanguages", "REG_MULTI_SZ", "en-US\\0"});
  }

  void serve(json world_scenario) {
    world::World::Options options;
    options.root = machine_.root().parent_path() / "world";
    options.scenario = std::move(world_scenario);
    options.machine = machine_.root();
    options.lifetime = std::chrono::seconds(120);
    auto started = world::World::start(std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    world_ = std::move(*started);
  }

  test::ProcessRecipe recipe(const std::vector<std::string>& args) const {
    test::ProcessRecipe s;
    s.argv = {QN_INSTALLER_EXE};
    s.argv.insert(s.argv.end(), args.begin(), args.end());
    s.env_set = machine_.env();
    s.env_set["HOME"] = home_.string();
    for (const auto& [name, value] : extra_env_) s.env_set[name] = value;
    s.env_unset = {"QNSIM_ELEVATED", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"};
    if (extra_env_.contains("QNSIM_ELEVATED")) s.env_unset.erase(s.env_unset.begin());
    s.limit = 60s;
    return s;
  }

  // Every run writes exactly one line to standard output and nothing to standard error.
  static void expect_one_line(const test::ProcessResult& result) {
    EXPECT_EQ(result.err, "");
    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.back(), '\n');
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << result.out;
  }

  test::ProcessResult run(const std::vector<std::string>& args) const {
    auto result = test::run_process(recipe(args));
    expect_one_line(result);
    return result;
  }

  // The printed JSON, checked to be compact with its keys sorted at every level.
  json run_json(std::vector<std::string> args, int expected_exit) const {
    args.push_back("--json");
    const auto result = run(args);
    EXPECT_EQ(result.exit_code, expected_exit) << result.out;
    const json value = json::parse(result.out);
    EXPECT_EQ(value.dump() + "\n", result.out);
    EXPECT_EQ(value["exit_code"], expected_exit);
    return value;
  }

  fs::path data_dir() const { return machine_.local_app_data() / "org.vemnu.quillon-installer"; }
  fs::path cached_package() const { return data_dir() / "Quillon-x64.msix"; }
  std::string installer_log() const { return test::read_file(data_dir() / "installer.log"); }

  std::vector<std::string> registered() const {
    std::vector<std::string> names;
    const auto packages = json::parse(test::read_file(machine_.root() / "packages.json"));
    for (const auto& entry : packages["users"]["user"]) {
      if (entry["full_name"].get<std::string>().starts_with("Ostrel.Pavik_")) names.push_back(entry["full_name"]);
    }
    return names;
  }

  std::size_t package_gets() const {
    std::size_t count = 0;
    for (const auto& request : world_->requests()) count += request.endpoint == "cdn.get" ? 1 : 0;
    return count;
  }

  test::SimMachine machine_;
  fs::path home_ = machine_.root().parent_path() / "home";
  std::map<std::string, std::string> extra_env_;
  std::unique_ptr<world::World> world_;
};

TEST_F(HeadlessRuns, CheckExitCodesFollowTheUpdateStatus) {
  serve(scenario("1.2.3.4"));
  auto absent = run({"--check"});
  EXPECT_EQ(absent.exit_code, 10);
  EXPECT_TRUE(absent.out.starts_with(
      "installed=false installed_version=none latest_version=1.2.3.4 source=ostrel has_update=false confirmed=true"))
      << absent.out;

  machine_.winsim({"appx-register", k_full_name});
  auto current = run({"--check", "--silent"});
  EXPECT_EQ(current.exit_code, 0) << current.out;
  EXPECT_TRUE(current.out.starts_with("installed=true installed_version=1.2.3.4 latest_version=1.2.3.4")) << current.out;

  ASSERT_TRUE(world_->set_scenario(scenario("1.2.4.0")));
  const json update = run_json({"--check"}, 10);
  EXPECT_EQ(update["has_update"], true);
  EXPECT_EQ(update["installed_version"], "1.2.3.4");
  EXPECT_EQ(update["latest_version"], "1.2.4.0");
  EXPECT_EQ(update["remote_confirmed"], true);

  ASSERT_TRUE(world_->set_scenario(scenario("1.2.4.0", json::array({{{"endpoint", "cdn.head"}, {"kind", "status"}, {"status", 503}}}))));
  auto down = run({"--check"});
  EXPECT_EQ(down.exit_code, 1) << down.out;
  EXPECT_NE(down.out.find(" confirmed=false"), std::string::npos) << down.out;
  EXPECT_NE(installer_log().find("[cli] installed=true installed_version=1.2.3.4"), std::string::npos);
}

TEST_F(HeadlessRuns, SilentInstallForTheUserThenNothingToDo) {
  serve(scenario());
  auto installed = run({"--install", "--silent"});
  EXPECT_EQ(installed.exit_code, 0);
  EXPECT_EQ(installed.out, "installed version=1.2.3.4 scope=default effective_scope=user\n");
  EXPECT_EQ(registered(), std::vector<std::string>{k_full_name});

  const std::size_t gets = package_gets();
  EXPECT_EQ(run_json({"-s"}, 0),
            json::parse(R"({"effective_scope":"user","exit_code":0,"scope":"default","status":"current","version":"1.2.3.4"})"));
  EXPECT_EQ(package_gets(), gets) << "a current app is not downloaded again";
}

TEST_F(HeadlessRuns, MachineScopeNeedsAnAdministratorThenProvisions) {
  serve(scenario());
  const json refused = run_json({"-s", "--scope=machine"}, 2);
  EXPECT_EQ(refused["error"]["code"], "NEED_ELEVATION");
  EXPECT_EQ(refused["error"]["message"], "Administrator privileges required");
  EXPECT_TRUE(world_->requests().empty()) << "refused before any network access";

  extra_env_["QNSIM_ELEVATED"] = "1";
  auto provisioned = run({"--install", "--silent", "--scope=machine"});
  EXPECT_EQ(provisioned.exit_code, 0) << provisioned.out;
  EXPECT_EQ(provisioned.out, "provisioned version=1.2.3.4 scope=machine effective_scope=machine\n");
  auto again = run({"--install", "--silent", "--scope=machine"});
  EXPECT_EQ(again.out, "current version=1.2.3.4 scope=machine effective_scope=machine\n");
}

TEST_F(HeadlessRuns, LocalPackageIsInstalledWithoutUpdateGateOrDownload) {
  serve(scenario());
  const auto served = world_->package("x64");
  ASSERT_TRUE(served);
  const fs::path local = home_ / "my package.msix";
  fs::copy_file(served->path, local);
  auto installed = run({"-s", "--scope=user", "--local-msix=" + local.string()});
  EXPECT_EQ(installed.exit_code, 0) << installed.out;
  EXPECT_EQ(installed.out, "installed version=1.2.3.4 scope=user effective_scope=user\n");
  EXPECT_TRUE(world_->requests().empty());
  EXPECT_TRUE(fs::exists(local)) << "a chosen package is the user's, never cleaned up";
}

TEST_F(HeadlessRuns, RunningAppIsRefusedWithoutANetworkLook) {
  serve(scenario());
  machine_.winsim({"process-add", "7000", "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1\\Quillon.exe"});
  const json refused = run_json({"-s", "--no-update-check"}, 2);
  EXPECT_EQ(refused["error"]["code"], "QUILLON_RUNNING");
  EXPECT_TRUE(world_->requests().empty());

  // An explicit user scope without the update gate has nothing due, so it does not look.
  (void)run({"-s", "--no-update-check", "--scope=user"});
  EXPECT_GT(package_gets(), 0u);
}

TEST_F(HeadlessRuns, DownloadOnlyVerifiesTheArchitectureAskedFor) {
  serve(scenario());
  auto x64 = run({"--download-only", "--log-file=" + (home_ / "runs.log").string()});
  EXPECT_EQ(x64.exit_code, 0);
  EXPECT_EQ(x64.out, "verified version=1.2.3.4 path=" + cached_package().string() + "\n");
  // The caller's log gets the line with the user's folders hidden.
  const json record = json::parse(test::read_file(home_ / "runs.log"));
  EXPECT_EQ(record["exit_code"], 0);
  EXPECT_EQ(record["result"], "verified version=1.2.3.4 path=%LOCALAPPDATA%/org.vemnu.quillon-installer/Quillon-x64.msix");

  const json arm64 = run_json({"--download-only", "--arch=aarch64"}, 0);
  EXPECT_EQ(arm64["arch"], "arm64");
  EXPECT_EQ(arm64["path"], (data_dir() / "Quillon-arm64.msix").string());
  EXPECT_EQ(arm64["verified"]["version"], "1.2.3.4");

  const json bad = run_json({"--download-only", "--arch=arm"}, 1);
  EXPECT_EQ(bad["error"]["code"], "BAD_ARCH");
}

TEST_F(HeadlessRuns, ExportedBundlePassesSha256sum) {
  serve(scenario());
  auto exported = run({"--export-offline"});
  EXPECT_EQ(exported.exit_code, 0) << exported.out;
  ASSERT_TRUE(exported.out.starts_with("verified offline package " + data_dir().string() + "/Quillon-offline-x64-"))
      << exported.out;
  const std::string prefix = "verified offline package ";
  const fs::path bundle = exported.out.substr(prefix.size(), exported.out.size() - prefix.size() - 1);
  const auto checked = test::check_sha256_sums(bundle);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out, "Quillon-x64.msix: OK\nQuillon-License.xml: OK\n");
}

TEST_F(HeadlessRuns, TheInstanceNameKeepsCacheRunsOutButNotTheCheck) {
  serve(scenario());
  auto held = platform::open_named_mutex("org.vemnu.quillon-installer-sim");
  ASSERT_TRUE(held && held->outcome == platform::MutexOutcome::created);
  const std::string log = (home_ / "busy.jsonl").string();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--download-only", "--log-file=" + log},
                                               std::vector<std::string>{"--export-offline"},
                                               std::vector<std::string>{"--install", "--silent"}}) {
    const auto result = run(args);
    EXPECT_EQ(result.exit_code, 2) << args[0];
    EXPECT_EQ(result.out,
              "failed: [BUSY] A download is currently in progress Please wait for the download to finish or pause it first.\n");
  }
  EXPECT_EQ(json::parse(test::read_file(log))["exit_code"], 2);
  EXPECT_EQ(run({"--check"}).exit_code, 10);
  EXPECT_TRUE(world_->requests().size() > 0);
  EXPECT_EQ(package_gets(), 0u);
}

TEST_F(HeadlessRuns, RefusedLogFilePrintsTheFixedLineBeforeAnyOtherCheck) {
  fs::create_directory(home_ / "folder.log");
  fs::create_symlink(home_ / "target.log", home_ / "link.log");
  for (const std::string& value : {std::string(""), std::string(".log"), (home_ / "out.txt").string(),
                                   (home_ / "folder.log").string(), (home_ / "link.log").string()}) {
    // The arguments are wrong too, but the log file is looked at first.
    const auto result = run({"--check", "--download-only", "--log-file=" + value});
    EXPECT_EQ(result.exit_code, 1) << value;
    EXPECT_EQ(result.out, "{\"error\":{\"code\":\"LOG_IO\",\"message\":\"Cannot open log file\"},\"exit_code\":1}\n") << value;
  }
  EXPECT_FALSE(fs::exists(home_ / "target.log"));
  EXPECT_FALSE(fs::exists(home_ / "out.txt"));
  EXPECT_EQ(installer_log().find("[cli]"), std::string::npos);

  // The first of two log files is opened, and the refusal of the duplicate is its line.
  const auto first = home_ / "OUT.LOG";
  const json refused = run_json({"--check", "--log-file=" + first.string(), "--log-file=" + (home_ / "b.log").string()}, 1);
  EXPECT_EQ(refused["error"], json::parse(R"({"code":"BAD_ARGS","hint":"Duplicate option","message":"Invalid arguments"})"));
  const json record = json::parse(test::read_file(first));
  EXPECT_EQ(record["result"], "failed: [BAD_ARGS] Invalid arguments Duplicate option");
  EXPECT_GT(record["time"].get<std::uint64_t>(), 1'600'000'000u);
  EXPECT_FALSE(fs::exists(home_ / "b.log"));
}

TEST_F(HeadlessRuns, AnUnwritableLogFileTurnsASuccessIntoExitCodeOne) {
  serve(scenario());
  // A file past the process's size limit cannot take another byte.
  const auto full = home_ / "full.jsonl";
  test::write_file(full, std::string(1024 * 1024 + 1, 'x'));
  auto s = recipe({"--check", "--json", "--log-file=" + full.string()});
  s.argv.insert(s.argv.begin(), {"/bin/bash", "-c", "ulimit -f 1024; trap '' XFSZ; exec \"$0\" \"$@\""});
  const auto result = test::run_process(s);
  expect_one_line(result);
  EXPECT_EQ(result.exit_code, 1) << result.out;
  const json value = json::parse(result.out);
  EXPECT_EQ(value["exit_code"], 1);
  EXPECT_EQ(value["log_error"], "LOG_IO");
  EXPECT_EQ(value["installed"], false);
}

TEST_F(HeadlessRuns, DownloadKilledMidWayCompletesWhenRunAgain) {
  serve(scenario("1.2.3.4", json::array({{{"endpoint", "cdn.get"}, {"kind", "rate"}, {"bytes_per_second", 262144}}})));
  {
    test::BackgroundProcess first(recipe({"--download-only"}));
    const auto start = std::chrono::steady_clock::now();
    while (download::count_partial_bytes(cached_package()) < 1024 * 1024 && std::chrono::steady_clock::now() - start < 30s) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_GE(download::count_partial_bytes(cached_package()), 1024u * 1024u);
    ::kill(first.pid(), SIGKILL);
    (void)first.wait(10s);
  }
  EXPECT_FALSE(fs::exists(cached_package()));
  world_->clear_faults();
  ASSERT_TRUE(world_->add_fault({{"endpoint", "catalog"}, {"kind", "status"}, {"status", 503}}));
  world_->clear_requests();

  auto again = run({"--download-only"});
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_EQ(again.out, "verified version=1.2.3.4 path=" + cached_package().string() + "\n");
  bool resumed = false;
  for (const auto& request : world_->requests()) {
    const auto range = request.headers.find("Range");
    if (request.endpoint == "cdn.get" && range != request.headers.end() && !range->second.starts_with("bytes=0-")) {
      resumed = true;
    }
  }
  EXPECT_TRUE(resumed) << "the second run fetched only what the first left missing";
}


// The simulated drive C holds the package folder; almost nothing is free on it.
TEST_F(HeadlessRuns, NearlyFullDriveRefusesBeforeAnyDownload) {
  serve(scenario());
  machine_.winsim({"drive-set", "C", "fixed", "1048576", "."});
  const json download = run_json({"--download-only"}, 1);
  EXPECT_EQ(download["error"], json::parse(R"({"code":"DISK_SPACE","hint":"","message":"Insufficient space for download or export"})"));
  const json install = run_json({"--install", "--silent"}, 1);
  EXPECT_EQ(install["error"], json::parse(R"({"code":"DISK_SPACE","hint":"","message":"Insufficient disk space"})"));
  EXPECT_EQ(package_gets(), 0u);

  machine_.winsim({"drive-set", "C", "fixed", "measure", "."});
  EXPECT_EQ(run({"--download-only"}).exit_code, 0);

  // A complete package needs no room and is not fetched again; an export still needs 1.5 GiB.
  machine_.winsim({"drive-set", "C", "fixed", "1048576", "."});
  const std::size_t gets = package_gets();
  const auto again = run({"--download-only"});
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_EQ(again.out, "verified version=1.2.3.4 path=" + cached_package().string() + "\n");
  EXPECT_EQ(package_gets(), gets);
  EXPECT_EQ(run_json({"--export-offline"}, 1)["error"]["code"], "DISK_SPACE");
}

TEST_F(HeadlessRuns, DiagnosisPrintsThePrettyReportInOneWrite) {
  // A reachable CDN makes a sound report; a world that drops every connection fails the
  // network item, and a report that finds a problem ends with 1.
  struct Case {
    const char* name;
    json faults;
    bool ok;
    int exit_code;
  };
  const Case cases[] = {
      {"reachable", json::array(), true, 0},
      {"offline", json::array({{{"endpoint", "any"}, {"kind", "close"}}}), false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world_.reset();
    serve(scenario("1.2.3.4", c.faults));
    auto pretty = recipe({"--diagnose"});
    pretty.out_writes_kept = true;
    const auto text = test::run_process(pretty);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.exit_code, c.exit_code) << text.out;
    ASSERT_EQ(text.out_writes.size(), 1u) << "the report goes out in exactly one write";
    ASSERT_TRUE(text.out.starts_with("{\n  \"")) << text.out;
    ASSERT_TRUE(text.out.ends_with("\n}\n")) << text.out;
    const json report = json::parse(text.out);
    EXPECT_EQ(report.dump(2) + "\n", text.out);
    EXPECT_FALSE(report.contains("exit_code"));
    EXPECT_EQ(report["ok"], c.ok) << text.out;

    auto compact_run = recipe({"--diagnose", "--json"});
    compact_run.out_writes_kept = true;
    const auto compact_text = test::run_process(compact_run);
    EXPECT_EQ(compact_text.exit_code, c.exit_code) << compact_text.out;
    ASSERT_EQ(compact_text.out_writes.size(), 1u) << "the line goes out in exactly one write";
    expect_one_line(compact_text);
    json compact = json::parse(compact_text.out);
    EXPECT_EQ(compact.dump() + "\n", compact_text.out);
    EXPECT_EQ(compact["exit_code"], c.exit_code);
    compact.erase("exit_code");
    EXPECT_EQ(compact.size(), report.size());
    EXPECT_EQ(compact["ok"], c.ok);
  }
}

// Refusals of the silent installation that the user or the machine's owner must resolve: each is
// printed as its error, as JSON and as the text line, with the exit code of its kind.
struct SilentRefusal {
  const char* name;
  std::vector<std::vector<std::string>> machine_changes;  // winsim commands
  bool elevated;
  json faults;
  bool registered;
  int exit_code;
  json error;
  bool downloads;  // whether the refusal comes after the package was fetched
};

void PrintTo(const SilentRefusal& refusal, std::ostream* out) { *out << refusal.name; }

class SilentRefusals : public HeadlessRuns, public ::testing::WithParamInterface<SilentRefusal> {};

TEST_P(SilentRefusals, EndTheRunWithTheirErrorAndExitCode) {
  const SilentRefusal& c = GetParam();
  for (const auto& change : c.machine_changes) machine_.winsim(change);
  if (c.registered) machine_.winsim({"appx-register", k_full_name});
  if (c.elevated) extra_env_["QNSIM_ELEVATED"] = "1";
  serve(scenario("1.2.3.4", c.faults));

  const json refused = run_json({"-s"}, c.exit_code);
  EXPECT_EQ(refused, json({{"error", c.error}, {"exit_code", c.exit_code}}));
  const auto text = run({"--install", "--silent"});
  EXPECT_EQ(text.exit_code, c.exit_code);
  EXPECT_EQ(text.out, "failed: [" + c.error["code"].get<std::string>() + "] " + c.error["message"].get<std::string>() + " " +
                          c.error["hint"].get<std::string>() + "\n");
  EXPECT_EQ(package_gets() > 0, c.downloads);
  EXPECT_EQ(registered().empty(), !c.registered) << "nothing was installed";
}

INSTANTIATE_TEST_SUITE_P(
    Silent, SilentRefusals,
    ::testing::Values(
        SilentRefusal{"PolicyBlocked",
                      {{"reg-set", "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Appx", "AllowAllTrustedApps", "REG_DWORD", "0"}},
                      false,
                      json::array(),
                      false,
                      1,
                      {{"code", "POLICY_BLOCKED"},
                       {"message", "Sideloading is disabled by organization policy"},
                       {"hint", "Contact your administrator. Group Policy will not be changed."}},
                      false},
        // The run never allows the repair, so an administrator is asked to confirm it in the wizard.
        SilentRefusal{"RepairRequired",
                      {{"service-set", "AppXSvc", "disabled"}},
                      true,
                      json::array(),
                      false,
                      2,
                      {{"code", "REPAIR_REQUIRED"},
                       {"message", "System changes require confirmation"},
                       {"hint",
                        "Allow restoring AppXSvc and ClipSVC or enabling local sideloading of trusted apps as needed? "
                        "Group Policy will not be changed."}},
                      true},
        // The Store answers 503 in every scenario; here the CDN's head fails too.
        SilentRefusal{"UpdateUnconfirmed",
                      {},
                      false,
                      json::array({{{"endpoint", "cdn.head"}, {"kind", "status"}, {"status", 503}}}),
                      true,
                      1,
                      {{"code", "UPDATE_UNCONFIRMED"},
                       {"message", "Could not confirm an update"},
                       {"hint", "Installed v1.2.3.4; unable to confirm latest version (Ostrel CDN HTTP 503; Microsoft Store HTTP 503)"}},
                      false}),
    [](const ::testing::TestParamInfo<SilentRefusal>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace qn
