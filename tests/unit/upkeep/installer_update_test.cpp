/*
 * Exercises the installer's update of itself and the check that announces one, against a local
 * server that plays the release sources and a simulated machine. Tests first call serve with the
 * releases to offer, then call the updater and inspect the error, the log and the requests the
 * server received. The request list shows how far an attempt got before it was refused. The
 * running version is 1.9.1 throughout.
 */
#include "upkeep/installer_update.hpp"

#include <stdlib.h>

#include <chrono>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/ui_language.hpp"
#include "core/window_flags.hpp"
#include "download/download_state.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"
#include "world.hpp"

namespace qn::upkeep {
namespace {

using nlohmann::json;

// Holds the app with its state objects, the simulated machine and the server, which exists only
// after serve.
class SelfUpdate : public ::testing::Test {
 protected:
  SelfUpdate() {
    machine_.enter();
    // A proxy set on the host could divert requests meant for the local server, so both spellings
    // of each variable are removed.
    for (const char* name : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}) {
      ::unsetenv(name);
    }
    reset_window_flags_for_tests();
    store_ui_language(true);
    app_.manage(std::make_shared<AppCtx>());
    app_.manage(std::make_shared<LogState>());
    // The app and the fixture share this object, which lets a test mark a download as running from
    // outside.
    app_.manage(download_);
  }
  ~SelfUpdate() override { reset_window_flags_for_tests(); }

  // Starts the server with the given releases and has to come before any use of world_. A failed
  // start is fatal only inside this function: it returns early and leaves world_ null.
  void serve(json releases) {
    world::World::Options options;
    // The server's folder lies beside the machine's root rather than inside it.
    options.root = machine_.root().parent_path() / "world";
    options.machine = machine_.root();
    options.lifetime = std::chrono::seconds(120);
    options.scenario = {{"releases", std::move(releases)}};
    auto started = world::World::start(std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    world_ = std::move(*started);
  }

  std::string log_text() { return app_.state<LogState>()->snapshot(); }

  test::SimMachine machine_;
  App app_;
  std::shared_ptr<download::DownloadState> download_ = download::make_download_state(nullptr);
  std::unique_ptr<world::World> world_;
};

TEST_F(SelfUpdate, TheUnverifiedErrorIsOneTextForEveryRefusal) {
  const CmdError error = unverified_update_error();
  EXPECT_EQ(error.code, "UPDATE_UNVERIFIED");
  EXPECT_EQ(error.message, "Cannot safely update the installer");
  EXPECT_EQ(error.hint,
            "Requires a portable copy signed by the same valid certificate. For unsigned builds, certificate changes or "
            "setup installations use Releases.");
}

// The server offers 1.9.2 all along, so a refusal here cannot be blamed on a missing release. Each
// guard is set, tested and cleared again so that the next one is the only reason left.
TEST_F(SelfUpdate, GuardsRefuseBeforeAnyNetworkRequest) {
  serve({{"latest", {{"version", "1.9.2"}}}, {"tag", "v1.9.2"}});
  // In order: the running version, an older one, too few parts, a prefix, a leading zero, and a
  // part above 65535.
  for (const char* version : {"1.9.1", "1.9.0", "1.9", "v1.9.2", "01.9.2", "1.9.65536"}) {
    auto refused = update_installer(app_, version);
    ASSERT_FALSE(refused) << version;
    EXPECT_EQ(refused.error().code, "UPDATE_UNVERIFIED") << version;
  }
  set_auto_run_active(true);
  EXPECT_EQ(update_installer(app_, "1.9.2").error().code, "UPDATE_UNVERIFIED");
  set_auto_run_active(false);
  // A running download is the one guard with its own code and message, since waiting can resolve
  // it.
  download_->busy = true;
  const auto busy = update_installer(app_, "1.9.2");
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().code, "BUSY");
  EXPECT_EQ(busy.error().message, "A download is currently in progress");
  download_->busy = false;
  machine_.set_fact("admin", "true");
  EXPECT_EQ(update_installer(app_, "1.9.2").error().code, "UPDATE_UNVERIFIED");
  // No request at all was made, so the refusals above were decided locally.
  EXPECT_TRUE(world_->requests().empty());
}

TEST_F(SelfUpdate, OnlyTheNewestReleaseIsInstalledWhileItIsTheNewest) {
  // The newest release is 1.9.3, so asking for 1.9.2 is refused after the single lookup that
  // reveals it.
  serve({{"latest", {{"version", "1.9.3"}}}});
  EXPECT_EQ(update_installer(app_, "1.9.2").error().code, "UPDATE_UNVERIFIED");
  ASSERT_EQ(world_->requests().size(), 1u);
  EXPECT_EQ(world_->requests()[0].endpoint, "releases.latest");
  // Neither source answers: the newest release is not known, so nothing is.
  world_->stop();
  EXPECT_EQ(update_installer(app_, "1.9.2").error().code, "UPDATE_UNVERIFIED");
}

TEST_F(SelfUpdate, AnUnsignedRunningCopyFailsTheFirstScriptRun) {
  serve({{"latest", {{"version", "1.9.2"}}}});
  const auto refused = update_installer(app_, "1.9.2");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "UPDATE_UNVERIFIED");
  // The signature run went to PowerShell, and the release's files were never asked for.
  const std::string journal = test::read_file(machine_.root() / "journal.jsonl");
  EXPECT_NE(journal.find("\"script_kind\":\"update-handover\""), std::string::npos) << journal;
  // Only the lookup of the newest release may appear. A request for anything else would mean files
  // were fetched before the signature was checked.
  for (const auto& request : world_->requests()) EXPECT_EQ(request.endpoint, "releases.latest");
}

TEST_F(SelfUpdate, TheCheckAnswersFourKeysWithoutARequestWhenTurnedOff) {
  serve({{"latest", {{"version", "1.9.2"}}}});
  auto saved = update_settings(app_, [](nlohmann::json& settings) { settings["check_self_update"] = false; });
  ASSERT_TRUE(saved) << saved.error().hint;
  // With the setting off, an automatic check returns at once and leaves no request and no log
  // line. The text comparison also fixes the order of the four keys.
  EXPECT_EQ(check_self_update(app_, false).dump(),
            R"({"enabled":false,"current_version":"1.9.1","latest_version":null,"has_update":false})");
  EXPECT_TRUE(world_->requests().empty());
  EXPECT_EQ(log_text().find("[self-update]"), std::string::npos);

  // A check asked for by hand goes ahead despite the setting, and its answer carries three more
  // keys about the build.
  const nlohmann::ordered_json manual = check_self_update(app_, true);
  // The answer keeps its insertion order, so the keys are collected and compared as a sequence.
  std::vector<std::string> keys;
  for (const auto& [key, value] : manual.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "current_version", "build_kind", "signature_status", "task_source",
                                            "latest_version", "has_update"}));
  EXPECT_EQ(manual["latest_version"], "1.9.2");
  EXPECT_EQ(manual["has_update"], true);
  EXPECT_EQ(manual["build_kind"], "portable");
  EXPECT_NE(log_text().find("[self-update] latest=v1.9.2 current=v1.9.1 has_update=true"), std::string::npos) << log_text();
}

TEST_F(SelfUpdate, TheCheckReportsNoUpdateForAnOlderOrMissingRelease) {
  // The offered release equals the running one, which is reported as known but not as an update.
  serve({{"latest", {{"version", "1.9.1"}}}});
  const json same = check_self_update(app_, false);
  EXPECT_EQ(same["enabled"], true);
  EXPECT_EQ(same["latest_version"], "1.9.1");
  EXPECT_EQ(same["has_update"], false);
  EXPECT_NE(log_text().find("has_update=false"), std::string::npos);
  // With the server gone the latest version turns null, so the answer of the first check is not
  // reused. The failure shows up as no update rather than as an error.
  world_->stop();
  const json none = check_self_update(app_, false);
  EXPECT_EQ(none["latest_version"], nullptr);
  EXPECT_EQ(none["has_update"], false);
}

}  // namespace
}  // namespace qn::upkeep
