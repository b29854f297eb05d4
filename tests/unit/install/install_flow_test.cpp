#include "install/install_flow.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/file_digest.hpp"
#include "core/window_flags.hpp"
#include "flow_fixture.hpp"
#include "install/deployment_errors.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Kind = install::InstallIntent::Kind;

// The served app's registered versions for the user.
std::vector<std::string> registered_versions(const json& packages) {
  std::vector<std::string> versions;
  for (const auto& package : packages["users"]["user"]) {
    if (package["name"] == "Ostrel.Pavik") versions.push_back(package["version"]);
  }
  return versions;
}

class InstallFlow : public test::FlowTest {
 protected:
  // The stand-in calls that change or read the app's deployment, in order.
  std::vector<std::string> deployment_calls() const {
    std::vector<std::string> kinds;
    for (const auto& kind : calls()) {
      if (kind == "authenticode-signature" || kind == "query-registration" || kind == "add-appx-package" ||
          kind == "query-provisioned" || kind == "add-provisioned-package") {
        kinds.push_back(kind);
      }
    }
    return kinds;
  }
};

TEST_F(InstallFlow, EachScopeAndIntentTakesItsOwnSteps) {
  struct Case {
    const char* name;
    install::InstallScope scope;
    install::InstallIntent intent;
    const char* registered;  // "" for none
    Result<install::FlowResult> result;
    std::vector<std::string> steps;
  };
  const std::vector<std::string> verify_and_register = {"authenticode-signature", "query-registration",
                                                        "add-appx-package"};
  const std::vector<std::string> verify_only = {"authenticode-signature", "query-registration"};
  const Case cases[] = {
      {"plain install, nothing registered", install::InstallScope::default_scope, install::InstallIntent::none(), "",
       install::FlowResult{"1.2.3.4", false}, verify_and_register},
      {"plain install of the registered version repairs it", install::InstallScope::default_scope, install::InstallIntent::none(),
       "1.2.3.4", install::FlowResult{"1.2.3.4", false}, verify_and_register},
      {"user scope, same version", install::InstallScope::user, install::InstallIntent::none(), "1.2.3.4", install::FlowResult{"1.2.3.4", true},
       verify_only},
      {"first install, same version", install::InstallScope::default_scope, install::InstallIntent::first_install(), "1.2.3.4",
       install::FlowResult{"1.2.3.4", true}, verify_only},
      {"update, same version", install::InstallScope::default_scope, install::InstallIntent::update("1.2.3.4"), "1.2.3.4",
       install::FlowResult{"1.2.3.4", true}, verify_only},
      {"update from an older version", install::InstallScope::user, install::InstallIntent::update("1.2.3.4"), "1.0.0.0",
       install::FlowResult{"1.2.3.4", false}, verify_and_register},
      {"update to another version than announced", install::InstallScope::user, install::InstallIntent::update("1.2.3.5"), "1.0.0.0",
       std::unexpected(CmdError{"PACKAGE_VERSION_CHANGED", "Verified package version differs from the update check",
                                "The package was kept. Check for updates again."}),
       verify_only},
      {"update with nothing registered", install::InstallScope::user, install::InstallIntent::update("1.2.3.4"), "",
       std::unexpected(CmdError{"REGISTRATION_CHANGED", "The app is no longer registered for this account",
                                "Automatic update stopped. The package was kept."}),
       verify_only},
      {"a newer version registered", install::InstallScope::user, install::InstallIntent::none(), "2.0.0.0",
       std::unexpected(install::map_deploy_error(install::k_newer_version_installed)), verify_only},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_.winsim({"put", "packages.json", "/users/user", "[]"});
    if (*c.registered) register_version(c.registered);
    build_cached();
    (void)fs::remove(m_.root() / "journal.jsonl");
    EXPECT_EQ(install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, c.scope, c.intent), c.result);
    EXPECT_EQ(deployment_calls(), c.steps);
  }
}

TEST_F(InstallFlow, MachineScopeNeedsAnAdministratorBeforeThePackageIsLookedAt) {
  auto result = install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::machine, install::InstallIntent::none());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "NEED_ELEVATION");
  EXPECT_TRUE(calls().empty());
}

TEST_F(InstallFlow, AMissingPackageIsNoPackage) {
  auto result = install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::user, install::InstallIntent::none());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (CmdError{"NO_PACKAGE", "Package file not found",
                                      "Please finish downloading or select a valid local .msix file first."}));
}

TEST_F(InstallFlow, ARegistrationRecordsTheVersionAndEtagAndRemovesTheDownload) {
  build_cached();
  test::write_file(pkg_dir() / "Quillon-x64.etag", "  \"abc\"\n");
  auto digest = hash_file_sha256(cached());
  ASSERT_TRUE(digest);
  test::write_file(pkg_dir() / "Quillon-x64.sha256", *digest);
  test::write_file(pkg_dir() / "Quillon-x64.part", "xx");
  ASSERT_TRUE(install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::default_scope, install::InstallIntent::none()));
  const json s = settings();
  EXPECT_EQ(s["installed_version"], "1.2.3.4");
  EXPECT_EQ(s["installed_etag"], "\"abc\"");
  EXPECT_EQ(s["history"][0]["status"], "installed");
  EXPECT_EQ(s["history"][0]["version"], "1.2.3.4");
  for (const char* name : {"Quillon-x64.msix", "Quillon-x64.etag", "Quillon-x64.sha256", "Quillon-x64.part"}) {
    EXPECT_FALSE(fs::exists(pkg_dir() / name)) << name;
  }
  const json packages = state("packages.json");
  EXPECT_EQ(registered_versions(packages), std::vector<std::string>{"1.2.3.4"});
  EXPECT_NE(log().find("[install] recorded version 1.2.3.4 etag Some(\"\\\"abc\\\"\")"), std::string::npos) << log();
}

TEST_F(InstallFlow, AnEtagThatIsNoRegularFileIsNeverRead) {
  // A link could make the record name another file's content; a pipe would block the flow.
  const fs::path elsewhere = m_.root().parent_path() / "elsewhere.etag";
  test::write_file(elsewhere, "\"not-ours\"");
  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> plants = {
      {"link", [&](const fs::path& at) { fs::create_symlink(elsewhere, at); }},
      {"pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
  };
  for (const auto& [kind, plant] : plants) {
    SCOPED_TRACE(kind);
    m_.winsim({"put", "packages.json", "/users/user", "[]"});
    build_cached();
    plant(pkg_dir() / "Quillon-x64.etag");
    ASSERT_TRUE(install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::default_scope, install::InstallIntent::none()));
    EXPECT_TRUE(settings()["installed_etag"].is_null());
    std::error_code ignored;
    fs::remove(pkg_dir() / "Quillon-x64.etag", ignored);
  }
}

TEST_F(InstallFlow, KeepMsixCountsOnlyAsTheValueTrue) {
  for (const json& keep : {json(true), json("true")}) {
    SCOPED_TRACE(keep.dump());
    m_.winsim({"put", "packages.json", "/users/user", "[]"});
    build_cached();
    test::write_file(pkg_dir() / "Quillon-x64.etag", "e");
    test::write_file(pkg_dir() / "Quillon-x64.segments.json", "{}");
    ASSERT_TRUE(update_settings(app_, [&](json& s) { s["keep_msix"] = keep; }));
    ASSERT_TRUE(install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::default_scope, install::InstallIntent::none()));
    const bool kept = keep.is_boolean();
    EXPECT_EQ(fs::exists(cached()), kept);
    EXPECT_EQ(fs::exists(pkg_dir() / "Quillon-x64.etag"), kept);
    EXPECT_FALSE(fs::exists(pkg_dir() / "Quillon-x64.segments.json"));
  }
}

TEST_F(InstallFlow, ALocalPackageIsNeverRemovedAndHasNoEtag) {
  const fs::path local = test::build_package(m_.root().parent_path() / "mine" / "Quillon.msix", test::package_recipe(),
                                             &test::store_signer());
  test::write_file(local.parent_path() / "Quillon.etag", "e");
  ctx_->local_msix.set(local);
  ASSERT_TRUE(install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::default_scope, install::InstallIntent::first_install()));
  EXPECT_TRUE(fs::exists(local));
  EXPECT_TRUE(fs::exists(local.parent_path() / "Quillon.etag"));
  EXPECT_TRUE(settings()["installed_etag"].is_null());

  // An update never takes the chosen file: it wants the cached download.
  auto update = install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::user, install::InstallIntent::update("1.2.3.4"));
  ASSERT_FALSE(update);
  EXPECT_EQ(update.error().code, "NO_PACKAGE");
}

TEST_F(InstallFlow, AnAutomaticUpdateRecordsNoHistoryOfItsOwnAndStopsOnceTheWindowShows) {
  register_version("1.0.0.0");
  build_cached();
  ASSERT_TRUE(update_settings(app_, [](json& s) { s["auto_update"] = "auto"; }));
  set_auto_run_active(true);
  ASSERT_EQ(install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::user, install::InstallIntent::automatic_update("1.2.3.4")),
            (install::FlowResult{"1.2.3.4", false}));
  EXPECT_FALSE(settings().contains("history"));
  EXPECT_EQ(settings()["installed_version"], "1.2.3.4");

  m_.winsim({"put", "packages.json", "/users/user", "[]"});
  register_version("1.0.0.0");
  build_cached();
  (void)mark_main_window_shown();
  auto stopped = install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::user, install::InstallIntent::automatic_update("1.2.3.4"));
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), (CmdError{"INTERRUPTED", "Automatic update interrupted", ""}));
}

TEST_F(InstallFlow, TheEarlyRunningCheckStopsOnlyAnInteractiveDefaultRun) {
  build_cached();
  m_.winsim({"process-add", "7000", "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1\\Quillon.exe"});
  auto result = install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, install::InstallScope::default_scope, install::InstallIntent::none());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "QUILLON_RUNNING");
  const std::vector<std::string> ran = calls();
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "authenticode-signature"), 0) << "asked before verification";
}

TEST_F(InstallFlow, ForceShutdownClosesTheRunningAppAndInstalls) {
  build_cached();
  m_.winsim({"process-add", "7000", "C:\\Program Files\\WindowsApps\\Ostrel.Pavik_1.0.0.0_x64__7h3mwtk5r9fe1\\Quillon.exe"});
  auto result = install::install_package_flow(app_, {.force_shutdown = true, .allow_repair = false}, install::InstallScope::default_scope, install::InstallIntent::none());
  ASSERT_TRUE(result) << result.error().code << ": " << result.error().hint;
  EXPECT_EQ(result->version, "1.2.3.4");
}

TEST_F(InstallFlow, APackageAnElevatedCopyForAnotherAccountCannotReachIsNamedSo) {
  const CmdError unreachable{
      "CROSS_ACCOUNT_PATH_UNREACHABLE", "Elevated administrator session cannot access package path",
      "The package may reside on a per-user mapped network drive. Copy the .msix file to a shared local folder "
      "(e.g. C:\\Users\\Public\\Downloads) and retry."};
  const CmdError no_package{"NO_PACKAGE", "Package file not found",
                            "Please finish downloading or select a valid local .msix file first."};
  // A chosen package behind a link to nothing: its attributes cannot be read.
  const fs::path dangling = m_.root().parent_path() / "Quillon.msix";
  fs::create_symlink(m_.root().parent_path() / "on a drive of the asker", dangling);
  ctx_->data_dir.set(m_.root().parent_path() / "other-account");
  elevate();
  struct Case {
    const char* name;
    install::InstallScope scope;
    std::optional<fs::path> local;
    bool elevated;
    CmdError error;
  };
  const Case cases[] = {
      {"the asker's download, provisioned", install::InstallScope::machine, std::nullopt, true, unreachable},
      {"a chosen package, for the user", install::InstallScope::user, dangling, true, unreachable},
      {"the same chosen package without elevation", install::InstallScope::user, dangling, false, no_package},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.elevated) elevate();
    else ::unsetenv("QNSIM_ELEVATED");
    ctx_->local_msix.set(c.local);
    EXPECT_EQ(install::install_package_flow(app_, {.force_shutdown = false, .allow_repair = false}, c.scope, install::InstallIntent::none()), Result<install::FlowResult>(std::unexpected(c.error)));
  }
  EXPECT_TRUE(calls().empty()) << "refused before Windows is asked anything";
}

}  // namespace
}  // namespace qn
