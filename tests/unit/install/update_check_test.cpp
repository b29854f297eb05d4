/*
 * Runs the update check on a simulated machine against a local world that answers for the CDN and
 * the Store, and checks the chosen source, the note and the history entry. A test registers a
 * version with install, starts the world with a scenario and calls body, which unwraps the result
 * of check_update_body. Source answers are cached between checks, so a changed scenario shows up
 * once a check is made with fresh set to true. The last test reads installed records from plain
 * JSON and needs neither machine nor world.
 */
#include "install/update_check.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"
#include "core/run_paths.hpp"
#include "core/window_flags.hpp"
#include "install_fixture.hpp"
#include "sources/source_resolution.hpp"
#include "support/temp_dir.hpp"
#include "world.hpp"

namespace qn {
namespace {

using nlohmann::json;

constexpr const char* k_content_id = "0c5f8f44-3c2b-4f55-9e61-1a2b3c4d5e6f";

// Both sources serve one x64 package each; `cdn` may change what the CDN's head says.
json scenario(const std::string& cdn_version, const std::string& store_version, json faults = json::array(),
              json cdn = json::object()) {
  // update overwrites or adds single members. A null version passed in cdn therefore changes the
  // entry for the CDN's head and leaves the build version under packages as it is.
  json cdn_entry = {{"package", "cdn"}};
  cdn_entry.update(cdn);
  // nlohmann makes an object of a braced list whose elements are all pairs starting with a string,
  // and an array of other lists. The extra braces around the catalog and files entries make each
  // an array of one object.
  return {
      {"packages",
       {{"cdn", {{"build", {{"version", cdn_version}, {"arch", "x64"}, {"size", 100000}}}}},
        {"store", {{"build", {{"version", store_version}, {"arch", "x64"}, {"size", 100000}}}}}}},
      {"cdn", {{"x64", cdn_entry}}},
      {"store",
       {{"catalog", {{{"package", "store"}, {"content_id", k_content_id}}}},
        {"content", {{k_content_id, {{"version", "1.0.0.1"}, {"files", {{{"package", "store"}}}}}}}}}},
      {"faults", faults},
  };
}

// The catalog request is answered with 503, which puts the Store out of reach while the CDN still
// works.
const json k_store_down = json::array({{{"endpoint", "catalog"}, {"kind", "status"}, {"status", 503}}});

class UpdateCheck : public test::InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    // The caches outlive a single test, so without this an answer from an earlier scenario could
    // decide the next one.
    sources::reset_source_caches_for_tests();
    // A proxy set in the environment could draw requests away from the local world. Both spellings
    // are cleared, since either may be read.
    for (const char* name : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy",
                             "NO_PROXY", "no_proxy"}) {
      ::unsetenv(name);
    }
    app_.manage(std::make_shared<AppCtx>());
  }

  void start(json document) {
    world::World::Options options;
    options.root = m_.root().parent_path() / "world";
    options.scenario = std::move(document);
    options.machine = m_.root();
    options.lifetime = std::chrono::seconds(60);
    auto started = world::World::start(std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    world_ = std::move(*started);
  }

  void install(const std::string& version) { m_.winsim({"appx-register", "Ostrel.Pavik_" + version + "_x64__7h3mwtk5r9fe1"}); }

  std::filesystem::path data_dir() const { return m_.local_app_data() / std::string(k_app_identifier); }
  json last_history() const {
    return json::parse(test::read_file(data_dir() / "settings.json"))["history"][0];
  }
  static json entry(const char* status, json version, json code = nullptr) {
    return {{"source", "check"}, {"status", status}, {"version", version}, {"code", code}};
  }
  // The time differs from run to run, so it is taken out before an entry is compared as a whole
  // with what entry builds.
  static json without_time(json value) {
    value.erase("time");
    return value;
  }

  // A fatal assertion cannot be used in a function that returns a value. On failure an empty
  // status comes back, so the test goes on to its own checks without reading a result that is not
  // there.
  install::UpdateStatus body(bool fresh) {
    auto status = install::check_update_body(app_, fresh);
    EXPECT_TRUE(status) << status.error().code << " " << status.error().hint;
    return status ? *status : install::UpdateStatus{};
  }

  App app_;
  std::unique_ptr<world::World> world_;
};

TEST_F(UpdateCheck, ANewerPackageOnTheCdnIsAnUpdateFromTheCdn) {
  install("2.4.0.0");
  start(scenario("2.6.0.0", "2.5.0.0"));
  const install::UpdateStatus status = body(false);
  EXPECT_TRUE(status.installed);
  EXPECT_EQ(status.installed_version, "2.4.0.0");
  EXPECT_EQ(status.latest_version, "2.6.0.0");
  EXPECT_EQ(status.source, "ostrel");
  EXPECT_TRUE(status.has_update);
  EXPECT_TRUE(status.remote_confirmed);
  EXPECT_EQ(status.note, "Update available: v2.6.0.0 via Ostrel CDN (installed v2.4.0.0)");
  EXPECT_EQ(without_time(last_history()), entry("available", "2.6.0.0"));
  EXPECT_EQ(calls(), std::vector<std::string>{}) << "the registry's package list answered, not PowerShell";
}

TEST_F(UpdateCheck, ANewerPackageOnTheStoreIsAnUpdateFromTheStore) {
  install("2.4.0.0");
  start(scenario("2.4.0.0", "2.5.0.0"));
  const install::UpdateStatus status = body(false);
  EXPECT_EQ(status.source, "store");
  EXPECT_EQ(status.source_label, "Microsoft Store");
  EXPECT_EQ(status.note, "Update available: v2.5.0.0 via Microsoft Store (installed v2.4.0.0)");
  EXPECT_EQ(without_time(last_history()), entry("available", "2.5.0.0"));
}

TEST_F(UpdateCheck, AFreshCheckOfTheCurrentVersionAsksPowerShellAndTheSourcesAgain) {
  install("2.5.0.0");
  start(scenario("2.5.0.0", "2.4.0.0"));
  EXPECT_EQ(body(false).note, "Installed v2.5.0.0 is up to date");
  EXPECT_EQ(without_time(last_history()), entry("current", "2.5.0.0"));

  ASSERT_TRUE(world_->set_scenario(scenario("2.6.0.0", "2.4.0.0")));
  EXPECT_EQ(body(false).note, "Installed v2.5.0.0 is up to date") << "the answer is still cached";
  const install::UpdateStatus fresh = body(true);
  EXPECT_EQ(fresh.note, "Update available: v2.6.0.0 via Ostrel CDN (installed v2.5.0.0)");
  // Three checks lead to one PowerShell query: the two plain ones read the registry's package list
  // and the fresh one asks PowerShell.
  EXPECT_EQ(calls(), std::vector<std::string>{"query-registration"});
}

TEST_F(UpdateCheck, NotInstalledNamesTheNewestOfficialRelease) {
  start(scenario("2.4.0.0", "2.5.0.0"));
  const install::UpdateStatus status = body(false);
  EXPECT_FALSE(status.installed);
  EXPECT_EQ(status.installed_version, std::nullopt);
  EXPECT_EQ(status.latest_version, "2.5.0.0");
  // A known release is not an update while nothing is installed, although the sources did confirm
  // it.
  EXPECT_FALSE(status.has_update);
  EXPECT_TRUE(status.remote_confirmed);
  EXPECT_EQ(status.note, "Latest official release v2.5.0.0 (Microsoft Store) · Install online or drop a local .msix");
  EXPECT_EQ(without_time(last_history()), entry("absent", "2.5.0.0"));

  // The note is put together anew for each check, so the new language shows even in a check that
  // is not fresh.
  store_ui_language(false);
  EXPECT_EQ(body(false).note, "官方最新可用版本 v2.5.0.0（Microsoft Store） · 支持在线直装或拖入本地 .msix");
}

TEST_F(UpdateCheck, AnAutomaticRunWithNothingInstalledAsksNoSource) {
  start(scenario("2.4.0.0", "2.5.0.0"));
  // With this flag set and no package registered, the check ends before it reaches the sources.
  // That is why the world counts no requests and the status stays unconfirmed.
  set_auto_run_active(true);
  auto status = install::check_app_update(app_, std::nullopt);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->note, "Quillon is not installed on this PC");
  EXPECT_FALSE(status->remote_confirmed);
  EXPECT_EQ(world_->requests().size(), 0u);
}

TEST_F(UpdateCheck, ASourceThatIsDownLeavesADegradedNoteInBothLanguages) {
  install("2.5.0.0");
  start(scenario("2.5.0.0", "2.6.0.0", k_store_down));
  const install::UpdateStatus status = body(false);
  EXPECT_EQ(status.source, "ostrel");
  EXPECT_EQ(status.degraded_source, "Microsoft Store");
  EXPECT_EQ(status.degraded_reason, "HTTP 503");
  EXPECT_FALSE(status.has_update);
  EXPECT_TRUE(status.remote_confirmed);
  EXPECT_EQ(status.note, "Installed v2.5.0.0 is up to date (checked Ostrel CDN only; Microsoft Store HTTP 503)");

  store_ui_language(false);
  EXPECT_EQ(body(true).note, "本机 v2.5.0.0 已是最新（仅核对 Ostrel CDN；Microsoft Store HTTP 503）");
}

TEST_F(UpdateCheck, BothSourcesDownIsAnUnconfirmedStatus) {
  install("2.5.0.0");
  start(scenario("2.5.0.0", "2.6.0.0",
                 json::array({{{"endpoint", "catalog"}, {"kind", "status"}, {"status", 503}},
                              {{"endpoint", "cdn.head"}, {"kind", "status"}, {"status", 502}}})));
  const install::UpdateStatus status = body(false);
  EXPECT_FALSE(status.remote_confirmed);
  EXPECT_EQ(status.note, "Installed v2.5.0.0; unable to confirm latest version (Ostrel CDN HTTP 502; Microsoft Store HTTP 503)");
  // With no answer from either source there is no version to record, so the entry holds null
  // rather than the installed version.
  EXPECT_EQ(without_time(last_history()), entry("unknown", nullptr));
}

TEST_F(UpdateCheck, TheCdnsETagConfirmsThePackageThisToolInstalled) {
  install("2.5.0.0");
  std::filesystem::create_directories(data_dir());
  // The inner quotes belong to the ETag's value, so they are escaped here and in the scenario;
  // without them the two would not be equal.
  test::write_file(data_dir() / "settings.json", R"({"installed_version": "2.5.0.0", "installed_etag": "\"same\""})");
  start(scenario("2.5.0.0", "2.6.0.0", k_store_down, {{"version", nullptr}, {"etag", "\"same\""}}));
  const install::UpdateStatus same = body(false);
  EXPECT_EQ(same.source, "ostrel");
  EXPECT_TRUE(same.remote_confirmed);
  EXPECT_EQ(same.note, "Installed v2.5.0.0 is up to date (checked Ostrel CDN only; Microsoft Store HTTP 503)");

  ASSERT_TRUE(world_->set_scenario(scenario("2.5.0.0", "2.6.0.0", k_store_down, {{"version", nullptr}, {"etag", "\"other\""}})));
  // Fresh is needed to get past the cached ETag. The new one differs from the record and still
  // comes without a version, so no source is named and nothing is confirmed.
  const install::UpdateStatus changed = body(true);
  EXPECT_EQ(changed.source, std::nullopt);
  EXPECT_FALSE(changed.remote_confirmed);
  EXPECT_EQ(changed.note,
            "CDN package changed. Version unknown (installed v2.5.0.0) (checked Ostrel CDN only; Microsoft Store HTTP "
            "503). Check again later");
}

TEST_F(UpdateCheck, ARegistrationThatCannotBeReadFailsTheCheckAndIsRecorded) {
  start(scenario("2.4.0.0", "2.5.0.0"));
  // The failing query comes into play because the check below is fresh; a plain one can be
  // answered from the registry.
  m_.winsim({"fail", "query-registration", "2"});
  auto failed = install::check_update_body(app_, true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "REGISTRATION_UNKNOWN");
  EXPECT_EQ(without_time(last_history()), entry("failed", nullptr, "REGISTRATION_UNKNOWN"));
  EXPECT_EQ(install::check_app_update_registered(app_).error().code, "REGISTRATION_UNKNOWN");
}

TEST_F(UpdateCheck, TheRegisteredCheckQueriesPowerShellFirst) {
  install("2.4.0.0");
  start(scenario("2.5.0.0", "2.4.0.0"));
  auto status = install::check_app_update_registered(app_);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->installed_version, "2.4.0.0");
  EXPECT_TRUE(status->has_update);
  EXPECT_EQ(calls(), std::vector<std::string>{"query-registration"});
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "settings.json")) << "only the command body records the check";
}

TEST(InstalledRecord, CountsOnlyTextMembers) {
  EXPECT_FALSE(install::read_installed_record(json::object()));
  // A number and a null both count as absent, and with no text member left there is no record at
  // all.
  EXPECT_FALSE(install::read_installed_record(json{{"installed_version", 5}, {"installed_etag", nullptr}}));
  auto record = install::read_installed_record(json{{"installed_version", "1.2.3.4"}, {"installed_etag", 7}});
  // One text member is enough for a record; the ETag given as the number 7 is dropped without
  // spoiling the version.
  ASSERT_TRUE(record);
  EXPECT_EQ(record->installed_version, "1.2.3.4");
  EXPECT_EQ(record->installed_etag, std::nullopt);
}

}  // namespace
}  // namespace qn
