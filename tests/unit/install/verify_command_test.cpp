/*
 * Runs install::verify_package on a simulated machine and checks both its answer and what it
 * leaves on disk. The fixture joins app_ to a context the test also holds, and trusts the signer
 * with which build() signs. A test first puts a package in place, then runs the command, then
 * reads settings.json and installer.log back through settings() and log_text(). The package
 * directory is thus the state that ties the steps together, and a package has to be built before
 * the call that verifies it.
 */
#include "install/verify_command.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "install_fixture.hpp"
#include "support/signed_packages.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class VerifyPackageCommand : public test::InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    // The test keeps its own reference to the context, so a later change such as
    // ctx_->local_msix.set() is seen by the command.
    app_.manage(ctx_);
    test::trust_signer(m_.root(), test::store_signer());
  }

  fs::path pkg_dir() const { return m_.local_app_data() / std::string(k_app_identifier); }
  fs::path build(const std::string& name, const world::MsixRecipe& recipe) const {
    return test::build_package(pkg_dir() / name, recipe, &test::store_signer());
  }
  // A package one byte shorter than its signed size: verification refuses it.
  void build_short_package() const {
    world::MsixRecipe recipe = test::package_recipe();
    recipe.size = test::k_package_bytes - 1;
    build("Quillon-x64.msix", recipe);
  }
  json settings() { return load_settings(app_); }
  std::string log_text() const { return test::read_file(pkg_dir() / "installer.log"); }

  App app_;
  std::shared_ptr<AppCtx> ctx_ = std::make_shared<AppCtx>();
};

TEST_F(VerifyPackageCommand, DownloadModeVerifiesTheArchitectureAskedForAndClearsThePendingRecord) {
  const fs::path package = build("Quillon-arm64.msix", test::package_recipe("1.2.3.4", "arm64"));
  // The package built above is the only one in the directory, so success shows that "aarch64" is
  // mapped to the arm64 file name.
  auto verified = install::verify_package(app_, {.mode = "download", .arch = "aarch64"});
  ASSERT_TRUE(verified) << verified.error().hint;
  EXPECT_EQ(verified->version, "1.2.3.4");
  // settings() returns a temporary that is not const, so operator[] adds a null for a missing key.
  // This check therefore holds for a stored null as well as for no record at all.
  EXPECT_TRUE(settings()["pending"].is_null());
  const std::string log = log_text();
  EXPECT_NE(log.find("[verify] " + package.string() + " (external_local=false)"), std::string::npos) << log;
  EXPECT_NE(log.find("[verify] ok: Ostrel.Pavik 1.2.3.4 (10485760 bytes, issuer Simulated Store Signing Root)"),
            std::string::npos)
      << log;
}

TEST_F(VerifyPackageCommand, OtherModesVerifyThisMachinesPackageAndKeepThePendingRecord) {
  build("Quillon-x64.msix", test::package_recipe());
  // The second pass runs over the record left by the first, so pending["mode"] must change from
  // "guided", which stands in for a missing mode, to "quick".
  for (const install::VerifyPackageArgs& args : {install::VerifyPackageArgs{.mode = std::nullopt, .arch = "arm64"},
                                        install::VerifyPackageArgs{.mode = "quick", .arch = std::nullopt}}) {
    ASSERT_TRUE(install::verify_package(app_, args)) << "the arm64 argument is ignored outside download mode";
    const json pending = settings()["pending"];
    EXPECT_EQ(pending["arch"], "x64");
    EXPECT_EQ(pending["mode"], args.mode.value_or("guided"));
    EXPECT_EQ(pending["phase"], "verify");
  }
}

TEST_F(VerifyPackageCommand, AChosenLocalPackageStoresNoPendingRecord) {
  // The chosen file lies outside the package directory, and no Quillon-x64.msix is built there.
  // The success below can thus come only from the path set in the context.
  const fs::path local = test::build_package(m_.root().parent_path() / "mine" / "chosen.msix", test::package_recipe(),
                                             &test::store_signer());
  ctx_->local_msix.set(local);
  ASSERT_TRUE(install::verify_package(app_, {.mode = "guided", .arch = std::nullopt}));
  EXPECT_FALSE(settings().contains("pending"));
  EXPECT_NE(log_text().find("[verify] " + local.string() + " (external_local=true)"), std::string::npos);

  // Download mode never takes the chosen package.
  auto download = install::verify_package(app_, {.mode = "download", .arch = "x64"});
  // With the chosen file left aside, the package directory has nothing to verify, so the answer is
  // a file error and not BAD_PACKAGE.
  ASSERT_FALSE(download);
  EXPECT_EQ(download.error().code, "IO_ERROR");
}

TEST_F(VerifyPackageCommand, AFailureIsKeptInTheHistoryAndTheLog) {
  build_short_package();
  auto refused = install::verify_package(app_, {.mode = "guided", .arch = std::nullopt});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "BAD_PACKAGE");

  const json history = settings()["history"];
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["source"], "verify");
  EXPECT_EQ(history[0]["status"], "failed");
  EXPECT_EQ(history[0]["code"], "BAD_PACKAGE");
  // The entry is written with a null version, although the recipe behind the short package is
  // otherwise the usual one.
  EXPECT_TRUE(history[0]["version"].is_null());
  EXPECT_NE(log_text().find("[verify] failed: [BAD_PACKAGE] Abnormal package size (file may be incomplete) Check the "
                            "selected file or re-download the package."),
            std::string::npos)
      << log_text();
  EXPECT_EQ(settings()["pending"]["phase"], "verify") << "a failed verification keeps its step";
}

TEST_F(VerifyPackageCommand, AFailureThatCannotBeRecordedIsTheSameFailure) {
  build_short_package();
  // This first run supplies the error to compare with and leaves a settings.json whose bytes must
  // not change afterwards.
  auto recorded = install::verify_package(app_, {.mode = "guided", .arch = std::nullopt});
  ASSERT_FALSE(recorded);

  // Now no settings change can be saved: the history entry is lost, the answer is not.
  const std::string before = test::read_file(pkg_dir() / "settings.json");
  // A plain file of this name would make create_directories fail, so it goes first. The child
  // directory then keeps the lock path from being cleared by a simple remove.
  fs::remove(pkg_dir() / "settings.lock");
  fs::create_directories(pkg_dir() / "settings.lock" / "inside");
  auto unrecorded = install::verify_package(app_, {.mode = "guided", .arch = std::nullopt});
  ASSERT_FALSE(unrecorded);
  EXPECT_EQ(unrecorded.error(), recorded.error());
  EXPECT_EQ(test::read_file(pkg_dir() / "settings.json"), before);
}

TEST_F(VerifyPackageCommand, AnUnknownArchitectureStopsBeforeAnything) {
  // Spelling matters here: "aarch64" is accepted above, while upper-case "ARM64" is refused. The
  // missing log and history show that the name is checked before anything is written.
  auto refused = install::verify_package(app_, {.mode = "download", .arch = "ARM64"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "BAD_ARCH");
  EXPECT_FALSE(fs::exists(pkg_dir() / "installer.log"));
  EXPECT_FALSE(settings().contains("history"));
}

}  // namespace
}  // namespace qn
