#include "diagnostics/report_probes.hpp"

#include <algorithm>

#include "diagnostics_fixture.hpp"
#include "support/signed_packages.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

constexpr diagnostics::RunLanguage k_en{.english = true};

class ReportProbes : public test::DiagnosticsTest {};

TEST_F(ReportProbes, ComponentsNeedExitCodeZeroAndExactlyReady) {
  struct Case {
    Result<ProcessOutput> run;
    bool ready;
  };
  const Case cases[] = {
      {ProcessOutput{0, "READY\r\n", ""}, true},
      {ProcessOutput{0, " \tREADY\n", "a warning"}, true},
      {ProcessOutput{1, "READY\r\n", ""}, false},
      {ProcessOutput{0, "READY.\r\n", ""}, false},
      {ProcessOutput{0, "\u00a0READY", ""}, false},  // only ASCII white space is trimmed
      {ProcessOutput{0, "", ""}, false},
      {std::unexpected(CmdError{"PS_FAILED", "Unable to invoke Windows PowerShell", ""}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(diagnostics::read_components_answer(c.run), c.ready) << (c.run ? c.run->stdout_bytes : "");

  EXPECT_TRUE(diagnostics::probe_ps_components());
  m_.winsim({"fail", "ps-components", "1"});
  EXPECT_FALSE(diagnostics::probe_ps_components());
  EXPECT_EQ(calls(), (std::vector<std::string>{"ps-components", "ps-components"}));
  EXPECT_EQ(diagnostics::components_item(true, k_en),
            (diagnostics::EnvCheck{"components", "PowerShell / Authenticode", "Signature and deployment commands available", "ok"}));
  EXPECT_EQ(diagnostics::components_item(false, diagnostics::RunLanguage{.english = false}),
            (diagnostics::EnvCheck{"components", "PowerShell / Authenticode", "请检查 Windows PowerShell 5.1、Security 和 Appx 模块。",
                      "fail"}));
}

TEST_F(ReportProbes, TheRegistrationItemShowsTheVersionOrWhyItHasNone) {
  EXPECT_EQ(diagnostics::installed_item(std::optional<std::string>("1.2.3.4"), k_en),
            (diagnostics::EnvCheck{"installed", "Current user registration", "1.2.3.4", "ok"}));
  EXPECT_EQ(diagnostics::installed_item(std::optional<std::string>(), k_en),
            (diagnostics::EnvCheck{"installed", "Current user registration", "No registration detected", "ok"}));
  EXPECT_EQ(diagnostics::installed_item(std::unexpected(CmdError{"REGISTRATION_UNKNOWN", "", ""}), k_en),
            (diagnostics::EnvCheck{"installed", "Current user registration", "Could not confirm current registration", "warn"}));
}

TEST_F(ReportProbes, TheCachedPackageIsVerifiedWhenAFileIsThere) {
  const fs::path package = data_dir() / "Quillon-x64.msix";
  fs::create_directories(data_dir());
  EXPECT_EQ(diagnostics::cache_item(app_, k_en), std::nullopt) << "nothing cached";

  fs::create_directory(package);
  EXPECT_EQ(diagnostics::cache_item(app_, k_en), std::nullopt) << "a folder";
  fs::remove(package);
  test::write_file(data_dir() / "elsewhere.msix", "x");
  fs::create_symlink(data_dir() / "elsewhere.msix", package);
  EXPECT_EQ(diagnostics::cache_item(app_, k_en), std::nullopt) << "a link";
  fs::remove(package);

  test::trust_signer(m_.root(), test::store_signer());
  auto recipe = test::package_recipe("2.4.1.0");
  recipe.size += 64 * 1024;  // rewriting the archive below may move a few bytes; it stays large enough
  test::build_package(package, recipe, &test::store_signer());
  EXPECT_EQ(diagnostics::cache_item(app_, k_en), (diagnostics::EnvCheck{"cache", "Cache verification", "Ostrel.Pavik v2.4.1.0", "ok"}));

  test::tamper_entry(package, "Assets/padding-0000.bin");
  EXPECT_EQ(diagnostics::cache_item(app_, k_en),
            (diagnostics::EnvCheck{"cache", "Cache verification", "BAD_SIGNATURE · Recheck the cache and download again if needed.",
                      "warn"}));
}

TEST_F(ReportProbes, ProvisioningIsQueriedOnlyForAnAdministrator) {
  EXPECT_EQ(diagnostics::probe_provisioning(false).state, "not_checked");
  EXPECT_TRUE(calls().empty());

  ::setenv("QNSIM_ELEVATED", "1", 1);
  EXPECT_EQ(diagnostics::probe_provisioning(true).state, "absent");
  m_.winsim({"appx-provision", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  const diagnostics::ProvisioningAnswer provisioned = diagnostics::probe_provisioning(true);
  EXPECT_EQ(provisioned.state, "provisioned");
  EXPECT_EQ(provisioned.version, "1.2.3.4");
  m_.winsim({"fail", "query-provisioned", "1"});
  EXPECT_EQ(diagnostics::probe_provisioning(true).state, "unknown");
  EXPECT_EQ(diagnostics::probe_provisioning(true).version, "1.2.3.4") << "the fault was for one call";
}

}  // namespace
}  // namespace qn
