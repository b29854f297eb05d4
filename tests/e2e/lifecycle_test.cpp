// The whole life of the served app on a simulated machine against the loopback world: download,
// verify, install for the user, the update status, an update, and the uninstallation.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "core/ui_language.hpp"
#include "download/download_job.hpp"
#include "download/download_state.hpp"
#include "download/run_download.hpp"
#include "install/install_command.hpp"
#include "install/manifest_reader.hpp"
#include "install/uninstall.hpp"
#include "install/update_check.hpp"
#include "install/verify_command.hpp"
#include "sources/source_resolution.hpp"
#include "support/fake_shell.hpp"
#include "support/sim_machine.hpp"
#include "world.hpp"

namespace qn {
namespace {

using nlohmann::json;

// Runs the assistant's own library calls in this process, one step after another, each building on
// the registrations and caches left by the step before. The fixture joins one App, with a fake
// shell and its managed states, to one world at a time that offers a single app version. Results
// are checked twice: through the values the calls return, and through the simulated machine's
// package list, read back from disk.
constexpr std::uint64_t k_size = 10 * 1024 * 1024 + 4096;

// Only the version differs between two worlds. The package is always k_size long: 10,485,760 +
// 4,096 = 10,489,856 bytes.
json scenario(const std::string& version) {
  return {
      {"packages", {{"x64", {{"build", {{"version", version}, {"arch", "x64"}, {"size", k_size}}}}}}},
      {"cdn", {{"x64", {{"package", "x64"}}}}},
      // The Store offers nothing here: the CDN is the source.
      {"faults", json::array({{{"endpoint", "catalog"}, {"kind", "status"}, {"status", 503}}})},
  };
}

class LifecycleTest : public ::testing::Test {
 protected:
  LifecycleTest() {
    machine_.enter();
    // Many HTTP clients honour these variables, in either spelling, so a proxy set in the
    // developer's shell could draw requests away from the loopback world.
    for (const char* name : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}) {
      ::unsetenv(name);
    }
    store_ui_language(true);
    // These caches are reached without the App, so building a new fixture does not clear them.
    sources::reset_source_caches_for_tests();
    app_.attach_shell(std::make_unique<test::FakeShell>());
    // The download state learns a package's version through this callback, which reads the
    // manifest inside the file and passes a read error on unchanged.
    app_.manage(download::make_download_state([](const std::filesystem::path& package) -> Result<std::string> {
      auto identity = install::read_msix_manifest(package);
      if (!identity) return std::unexpected(identity.error());
      return identity->version;
    }));
    app_.manage(std::make_shared<LogState>());
    app_.manage(std::make_shared<AppCtx>());
  }

  void start_world(const std::string& version) {
    world::World::Options options;
    // Beside the machine's root, not within it. Every world of a test uses this same folder, so
    // the earlier one has to be released first.
    options.root = machine_.root().parent_path() / "world";
    options.scenario = scenario(version);
    options.machine = machine_.root();
    options.lifetime = std::chrono::seconds(120);
    auto started = world::World::start(std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    world_ = std::move(*started);
  }

  // Download, verify and install what the world offers now.
  Result<install::InstallOutcome> download_and_install(std::optional<std::string> expected_update) {
    auto job = download::prepare_download(app_, std::nullopt);
    if (!job) return std::unexpected(job.error());
    auto total = download::run_download(std::move(*job));
    if (!total) return std::unexpected(total.error());
    auto verified = install::verify_package(app_, install::VerifyPackageArgs{});
    if (!verified) return std::unexpected(verified.error());
    install::InstallPackageArgs args;
    args.expected_update = std::move(expected_update);
    args.first_install = !args.expected_update.has_value();
    return install::install_package(app_, args);
  }

  std::vector<std::string> registered() const {
    std::vector<std::string> names;
    const auto packages = json::parse(test::read_file(machine_.root() / "packages.json"));
    for (const auto& entry : packages["users"]["user"]) {
      const std::string name = entry["full_name"];
      // The underscore ends the package name, so a longer name that merely begins the same way is
      // not counted.
      if (name.starts_with("Ostrel.Pavik_")) names.push_back(name);
    }
    return names;
  }

  // Members are destroyed in reverse order: the world goes first, then the App, and the machine
  // they work on last.
  test::SimMachine machine_;
  App app_;
  std::unique_ptr<world::World> world_;
};

TEST_F(LifecycleTest, InstallUpdateAndUninstallAgainstTheLoopbackWorld) {
  start_world("1.2.3.4");
  auto installed = download_and_install(std::nullopt);
  ASSERT_TRUE(installed) << installed.error().code << ": " << installed.error().message << " / " << installed.error().hint;
  EXPECT_EQ(installed->version, "1.2.3.4");
  EXPECT_EQ(registered(), std::vector<std::string>{"Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});

  auto current = install::check_app_update_registered(app_);
  ASSERT_TRUE(current) << current.error().hint;
  EXPECT_TRUE(current->installed);
  EXPECT_FALSE(current->has_update);
  EXPECT_TRUE(current->remote_confirmed);

  // The old world must end before the new one takes its folder, and the x64 caches must go, or the
  // next check could still answer with 1.2.3.4.
  world_.reset();
  sources::invalidate_arch_caches("x64");
  start_world("1.2.4.0");
  auto newer = install::check_app_update_registered(app_);
  ASSERT_TRUE(newer) << newer.error().hint;
  EXPECT_TRUE(newer->has_update);
  EXPECT_EQ(newer->latest_version, "1.2.4.0");

  auto updated = download_and_install(std::string("1.2.4.0"));
  ASSERT_TRUE(updated) << updated.error().code << ": " << updated.error().message << " / " << updated.error().hint;
  EXPECT_EQ(updated->version, "1.2.4.0");
  EXPECT_EQ(registered(), std::vector<std::string>{"Ostrel.Pavik_1.2.4.0_x64__7h3mwtk5r9fe1"});

  ::setenv("QNSIM_ELEVATED", "1", 1);  // uninstalling for every account takes an administrator
  const auto data = machine_.local_app_data() / "Packages" / "Ostrel.Pavik_7h3mwtk5r9fe1";
  // The nested folder makes the data directory non-empty, so the last check needs a recursive
  // removal.
  std::filesystem::create_directories(data / "LocalState");
  auto warnings = install::run_uninstall_package(app_, true);
  ASSERT_TRUE(warnings) << warnings.error().code << ": " << warnings.error().hint;
  // The streamed part is evaluated only on failure, when the list has a first element.
  EXPECT_TRUE(warnings->empty()) << warnings->front();
  EXPECT_TRUE(registered().empty());
  EXPECT_FALSE(std::filesystem::exists(data));
}

}  // namespace
}  // namespace qn
