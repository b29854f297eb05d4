/*
 * Exercises export_offline_bundle end to end on a simulated machine: a signed package is built
 * into a cache folder, a local world serves the licence, and the export must leave a
 * self-contained folder beside the package. The fixture's constructor prepares the machine, the
 * cache and the trusted signer; a test then calls serve() when a licence is to be fetched and
 * cache_package() when a package should exist. Failure tests compare the cache's file names before
 * and after the call. The last test checks the naming helpers without the fixture.
 */
#include "upkeep/offline_export.hpp"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/file_digest.hpp"
#include "core/run_paths.hpp"
#include "core/ui_language.hpp"
#include "support/process.hpp"
#include "support/signed_packages.hpp"
#include "support/sim_machine.hpp"
#include "world.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class OfflineExport : public ::testing::Test {
 protected:
  OfflineExport() {
    machine_.enter();
    // Proxy settings inherited from the host could route requests away from the local world, so
    // both spellings of the variables are cleared before any request is made.
    for (const char* name : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}) {
      ::unsetenv(name);
    }
    store_ui_language(true);
    fs::create_directories(pkg_dir_);
    auto ctx = std::make_shared<AppCtx>();
    ctx->pkg_dir.set(pkg_dir_);
    app_.manage(ctx);
    // cache_package() signs with this same signer, which is what lets the export report the
    // signature as Valid.
    test::trust_signer(machine_.root(), test::store_signer());
  }

  // The licence value becomes the cdn part of the scenario as it stands, so a test can pass null
  // to have no licence text served.
  void serve(json license) {
    world::World::Options options;
    options.root = machine_.root().parent_path() / "world";
    options.scenario = {{"cdn", {{"license", std::move(license)}}}};
    options.machine = machine_.root();
    options.lifetime = std::chrono::seconds(60);
    auto started = world::World::start(std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    world_ = std::move(*started);
  }

  fs::path cache_package(const std::string& version = "1.2.3.4") {
    return test::build_package(pkg_dir_ / "Quillon-x64.msix", test::package_recipe(version), &test::store_signer());
  }

  std::set<std::string> names_in(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }

  // Declaration order matters here: pkg_dir_ is computed from machine_, so machine_ must come
  // first, and world_ comes last so that it is destroyed while the machine still exists.
  test::SimMachine machine_;
  fs::path pkg_dir_ = machine_.root().parent_path() / "cache";
  App app_;
  std::unique_ptr<world::World> world_;
};

TEST_F(OfflineExport, BundleHoldsAVerifiedCopyTheLicenceAndAChecksumListThatSha256sumAccepts) {
  serve({{"text", "<License><Binding>9QHV</Binding></License>"}});
  const fs::path package = cache_package();
  const auto digest = hash_file_sha256(package);
  ASSERT_TRUE(digest);
  // A side file that agrees with the package must not stop the export; the mismatching one is
  // tried in the failure cases below.
  test::write_file(pkg_dir_ / "Quillon-x64.sha256", *digest + "\n");

  auto exported = export_offline_bundle(app_, "x64");
  ASSERT_TRUE(exported) << exported.error().code << ": " << exported.error().hint;
  const fs::path bundle = (*exported)["path"].get<std::string>();
  EXPECT_EQ(bundle.parent_path(), pkg_dir_);
  // The name carries the architecture, a run of digits for the seconds and a six-character suffix,
  // as in Quillon-offline-arm64-1700000000-AbC123.
  EXPECT_TRUE(std::regex_match(bundle.filename().string(), std::regex("Quillon-offline-x64-[0-9]+-[A-Za-z0-9]{6}")))
      << bundle;
  EXPECT_EQ((*exported)["verified"]["version"], "1.2.3.4");
  EXPECT_EQ((*exported)["verified"]["signature"], "Valid");

  EXPECT_EQ(names_in(bundle),
            (std::set<std::string>{"Quillon-x64.msix", "Quillon-License.xml", "SHA256SUMS.txt", "README.txt"}));
  EXPECT_EQ(test::read_file(bundle / "Quillon-License.xml"), "<License><Binding>9QHV</Binding></License>");
  const std::string sums = test::read_file(bundle / "SHA256SUMS.txt");
  EXPECT_TRUE(sums.starts_with(*digest + "  Quillon-x64.msix\n")) << sums;
  // Two line feeds mean two entries, so of the three files beside the list one is left unlisted.
  EXPECT_EQ(std::count(sums.begin(), sums.end(), '\n'), 2);
  // The list ends its lines with a bare line feed, unlike README.txt, whose lines end in CR LF.
  EXPECT_EQ(sums.find('\r'), std::string::npos);
  // The names in the list are relative, so the tool has to run inside the bundle. With --strict a
  // badly formed line also makes the exit code non-zero instead of giving a mere warning.
  test::ProcessRecipe check;
  check.argv = {"/usr/bin/sha256sum", "--strict", "-c", "SHA256SUMS.txt"};
  check.cwd = bundle.string();
  const auto checked = test::run_process(check);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_EQ(test::read_file(bundle / "README.txt"),
            "Quillon 1.2.3.4 (x64)\r\n"
            "在目标电脑上用安装助手打开 Quillon-x64.msix。请将授权文件保留在同一目录。\r\n"
            "Open Quillon-x64.msix with the installer on the target PC. Keep the license beside the package. "
            "Windows checks license applicability during provisioning.\r\n");

  // The cache is only read: the package and its side file stay, and no staging folder remains.
  EXPECT_EQ(names_in(pkg_dir_), (std::set<std::string>{"Quillon-x64.msix", "Quillon-x64.sha256", bundle.filename().string()}));
  EXPECT_EQ(hash_file_sha256(package), digest);
}

TEST_F(OfflineExport, EveryFailureLeavesTheCacheAsItWas) {
  // An empty side_file means that none is written, and a null license means that the world has no
  // text to serve.
  struct Case {
    std::string name;
    bool package;
    std::string side_file;
    json license;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"no cached package", false, "", {{"text", "<License/>"}}, "IO_ERROR"},
      {"side file disagrees", true, std::string(64, 'a') + "\n", {{"text", "<License/>"}}, "HASH_MISMATCH"},
      {"licence not served", true, "", nullptr, "NETWORK_ERROR"},
  };
  for (const auto& c : cases) {
    // The previous world is stopped first because the next one starts in the same folder.
    world_.reset();
    fs::remove_all(pkg_dir_);
    fs::create_directories(pkg_dir_);
    serve(c.license);
    std::set<std::string> before;
    if (c.package) cache_package();
    if (!c.side_file.empty()) test::write_file(pkg_dir_ / "Quillon-x64.sha256", c.side_file);
    // Taken after the planting, so the comparison covers the package and side file but would
    // reveal a leftover staging or bundle folder.
    before = names_in(pkg_dir_);

    // The alias x86_64 must lead to the x64 names; otherwise the planted side file would not be
    // found and the mismatch case would end differently.
    auto exported = export_offline_bundle(app_, "x86_64");
    ASSERT_FALSE(exported) << c.name;
    EXPECT_EQ(exported.error().code, c.code) << c.name << ": " << exported.error().hint;
    EXPECT_EQ(names_in(pkg_dir_), before) << c.name;
  }
}

TEST_F(OfflineExport, MissingPackageHasTheNotFoundHint) {
  // No world is running in this test, so these errors have to come from looking at the package
  // path.
  auto exported = export_offline_bundle(app_, "arm64");
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().code, "IO_ERROR");
  EXPECT_EQ(exported.error().hint, "No such file or directory (os error 2)");

  // A folder or a link under the package's name is not a cached package.
  fs::create_directory(pkg_dir_ / "Quillon-arm64.msix");
  // The link's target does not exist. Following it would give a not-found error, so BAD_PATH shows
  // that the link itself is judged.
  fs::create_symlink(pkg_dir_ / "elsewhere.msix", pkg_dir_ / "Quillon-x64.msix");
  for (const char* arch : {"arm64", "x64"}) {
    auto refused = export_offline_bundle(app_, arch);
    ASSERT_FALSE(refused) << arch;
    EXPECT_EQ(refused.error().code, "BAD_PATH") << arch;
  }
  EXPECT_EQ(names_in(pkg_dir_), (std::set<std::string>{"Quillon-arm64.msix", "Quillon-x64.msix"}));
}

TEST(OfflineExportNames, SuffixSecondsAndFolderName) {
  EXPECT_EQ(offline_suffix(".offline-AbC123"), "AbC123");
  // A repeated prefix is stripped as a whole, while text without the prefix, as in the next check,
  // is returned unchanged.
  EXPECT_EQ(offline_suffix(".offline-.offline-x"), "x");
  EXPECT_EQ(offline_suffix("abc"), "abc");
  // A time before 1970 gives 0; converting -5 straight to an unsigned type would wrap to a huge
  // number.
  EXPECT_EQ(unix_seconds(std::chrono::system_clock::time_point(std::chrono::seconds(-5))), 0u);
  EXPECT_EQ(unix_seconds(std::chrono::system_clock::time_point(std::chrono::seconds(1700000000))), 1700000000u);
  EXPECT_EQ(bundle_folder_name("arm64", 1700000000, "AbC123"), "Quillon-offline-arm64-1700000000-AbC123");
}

}  // namespace
}  // namespace qn::upkeep
