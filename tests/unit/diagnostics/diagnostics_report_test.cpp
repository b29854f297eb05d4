#include "diagnostics/diagnostics_report.hpp"

#include <regex>

#include <nlohmann/json.hpp>

#include "core/settings_store.hpp"
#include "support/signed_packages.hpp"
#include "world_fixture.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::uint64_t k_gib = 1ull << 30;
constexpr unsigned long k_dns_delay_ms = 150;

std::vector<std::string> item_ids(const json& report) {
  std::vector<std::string> ids;
  for (const auto& item : report["checks"]) ids.push_back(item["id"]);
  return ids;
}

json item(const json& report, const std::string& id) {
  for (const auto& check : report["checks"]) {
    if (check["id"] == id) return check;
  }
  return nullptr;
}

class DiagnosticsReport : public test::DiagnosticsWorldTest {
 protected:
  json report(diagnostics::DiagnosticsTimings timings = {}) {
    auto made = diagnostics::run_diagnostics(app_, timings);
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().message);
    return made.value_or(json());
  }
};

TEST_F(DiagnosticsReport, AHealthyMachineReportsEveryProbeWithSortedKeys) {
  m_.winsim({"drive-set", "C", "fixed", std::to_string(20 * k_gib), "."});
  m_.winsim({"drive-set", "D", "fixed", std::to_string(8 * k_gib)});
  m_.winsim({"appx-register", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  m_.set_fact("dns_delay_ms", std::to_string(k_dns_delay_ms));
  ASSERT_TRUE(update_settings(app_, [](json& settings) {
    settings["last_scope"] = "user";
    settings["last_failure"] = {{"stage", "verify"}, {"code", "0x80073CF3"}};
  }));
  start_world();
  const json r = report();

  std::vector<std::string> keys;
  for (const auto& [key, value] : r.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"account", "architecture", "checks", "history", "installed_version", "installer",
                                            "installer_kind", "ok", "os", "provisioned_version", "provisioning",
                                            "signature_status", "suggestion", "task_source"}));
  EXPECT_EQ(item_ids(r), (std::vector<std::string>{"os", "arch", "disk", "appx", "net", "admin", "dns", "proxy",
                                                   "components", "installed"}));
  EXPECT_TRUE(r.dump().find(R"({"detail":"x64, matched package Quillon-x64.msix","id":"arch","status":"ok",)"
                            R"("title":"CPU Architecture"})") != std::string::npos)
      << "the items keep their keys sorted as well";
  EXPECT_EQ(r["ok"], true) << r.dump(2);
  EXPECT_EQ(r["account"], "user");
  EXPECT_EQ(r["architecture"], "x86_64");
  EXPECT_EQ(r["history"], (json{{"last_failure", {{"code", "0x80073CF3"}, {"stage", "verify"}}}, {"last_scope", "user"}}));
  EXPECT_EQ(r["installed_version"], "1.2.3.4");
  EXPECT_EQ(item(r, "installed")["detail"], "1.2.3.4");
  EXPECT_EQ(r["installer"], "1.9.1");
  EXPECT_EQ(r["installer_kind"], "portable");
  EXPECT_EQ(r["signature_status"], "unsigned");
  EXPECT_EQ(r["task_source"], nullptr);
  EXPECT_EQ(r["os"], "Windows 11 23H2 (Build 22631)");
  EXPECT_EQ(r["provisioning"], "not_checked");
  EXPECT_EQ(r["provisioned_version"], nullptr);
  EXPECT_EQ(r["suggestion"], "D:\\Quillon-Downloads");
  const json dns = item(r, "dns");
  EXPECT_EQ(dns.size(), 4u) << dns;
  EXPECT_EQ(dns["id"], "dns");
  EXPECT_EQ(dns["title"], "DNS");
  EXPECT_EQ(dns["status"], "ok");
  // Both names resolve through the slowed resolver, so the time shown covers both lookups.
  std::smatch elapsed;
  const std::string dns_detail = dns["detail"];
  ASSERT_TRUE(std::regex_match(dns_detail, elapsed,
                               std::regex("pavik-cdn\\.ostrel\\.invalid / displaycatalog\\.mp\\.microsoft\\.com · ([0-9]+) ms")))
      << dns_detail;
  EXPECT_GE(std::stoul(elapsed[1]), 2 * k_dns_delay_ms) << dns_detail;
  EXPECT_LT(std::stoul(elapsed[1]), 4000u) << dns_detail;
  EXPECT_EQ(item(r, "proxy")["detail"], "No explicit proxy configuration detected.");
  EXPECT_EQ(item(r, "components")["status"], "ok");
}

TEST_F(DiagnosticsReport, TheUsersFoldersNeverLeaveTheReport) {
  // Drive C holds no folder here, so the disk item names the package folder by its path.
  m_.winsim({"drive-set", "C", "fixed", std::to_string(20 * k_gib)});
  start_world();
  const json r = report();
  EXPECT_TRUE(item(r, "disk")["detail"].get<std::string>().starts_with("%LOCALAPPDATA%/org.vemnu.quillon-installer "))
      << item(r, "disk");
  EXPECT_EQ(r.dump().find(m_.root().string()), std::string::npos) << r.dump(2);
}

TEST_F(DiagnosticsReport, AMachineWithoutNetworkIsNotOk) {
  start_world(test::diagnostics_scenario(test::offline_faults()));
  m_.set_fact("dns_delay_ms", "1000");
  const json r = report(diagnostics::DiagnosticsTimings{.dns_deadline = 100ms});
  EXPECT_EQ(item(r, "net")["status"], "fail");
  EXPECT_EQ(item(r, "dns"), (json{{"id", "dns"}, {"title", "DNS"}, {"status", "warn"},
                                  {"detail", "Local resolution failed. Check DNS or proxy-side resolution."}}))
      << "a resolver slower than the deadline counts as failed";
  EXPECT_EQ(r["ok"], false);
  EXPECT_EQ(r["checks"].size(), 10u) << "no cached package, no cache item";
}

TEST_F(DiagnosticsReport, ACachedPackageIsVerifiedAndSoftensAMissingNetwork) {
  start_world(test::diagnostics_scenario(test::offline_faults()));
  test::trust_signer(m_.root(), test::store_signer());
  test::build_package(data_dir() / "Quillon-x64.msix", test::package_recipe("2.4.1.0"), &test::store_signer());
  const json r = report();
  EXPECT_EQ(item_ids(r).back(), "cache");
  EXPECT_EQ(item(r, "cache")["detail"], "Ostrel.Pavik v2.4.1.0");
  EXPECT_EQ(item(r, "net")["status"], "warn");
  EXPECT_EQ(item(r, "net")["detail"], "Official sources unavailable. The cached package will be verified.");
}

TEST_F(DiagnosticsReport, AnArm64MachineIsCheckedUnderItsOwnName) {
  m_.set_fact("cpu", "arm64");
  start_world();
  test::trust_signer(m_.root(), test::store_signer());
  test::build_package(data_dir() / "Quillon-arm64.msix", test::package_recipe("2.4.1.0", "arm64"), &test::store_signer());
  const json r = report();
  EXPECT_EQ(r["architecture"], "aarch64");
  EXPECT_EQ(item(r, "arch"), (json{{"id", "arch"}, {"title", "CPU Architecture"}, {"status", "ok"},
                                   {"detail", "ARM64, matched package Quillon-arm64.msix"}}));
  EXPECT_EQ(item(r, "cache")["detail"], "Ostrel.Pavik v2.4.1.0") << "the package is verified for arm64";
  EXPECT_EQ(item(r, "net")["status"], "ok");
}

TEST_F(DiagnosticsReport, AConfiguredProxyIsReportedWithoutItsAddress) {
  start_world();
  ::setenv("HTTPS_PROXY", "http://alice:s3cret@127.0.0.1:9", 1);
  const json r = report();
  EXPECT_EQ(item(r, "net")["status"], "fail") << "the proxy refuses every connection";
  EXPECT_EQ(item(r, "proxy"), (json{{"id", "proxy"}, {"title", "System and environment proxy"}, {"status", "warn"},
                                    {"detail", "Check the configured proxy and its access to the official CDN."}}));
  const std::string text = r.dump();
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  EXPECT_EQ(text.find("alice"), std::string::npos) << text;
}

TEST_F(DiagnosticsReport, AnAdministratorSeesTheMachineWideProvisioning) {
  start_world();
  ::setenv("QNSIM_ELEVATED", "1", 1);
  m_.winsim({"appx-provision", "Ostrel.Pavik_2.0.0.0_x64__7h3mwtk5r9fe1"});
  const json r = report();
  EXPECT_EQ(r["account"], "admin");
  EXPECT_EQ(r["provisioning"], "provisioned");
  EXPECT_EQ(r["provisioned_version"], "2.0.0.0");
  EXPECT_EQ(item(r, "admin")["status"], "ok");
}

TEST_F(DiagnosticsReport, AnUnresolvablePackageFolderFailsTheReport) {
  start_world();
  test::write_file(data_dir(), "a file where the data directory belongs");
  auto r = diagnostics::run_diagnostics(app_);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "IO_ERROR");
  EXPECT_EQ(r.error().message, "Unable to create app data directory");
}

}  // namespace
}  // namespace qn
