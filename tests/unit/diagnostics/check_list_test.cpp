#include "diagnostics/check_list.hpp"

#include <nlohmann/json.hpp>

#include "diagnostics/alternative_drive.hpp"
#include "world_fixture.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t k_gib = 1ull << 30;

std::vector<std::string_view> ids(const std::vector<diagnostics::EnvCheck>& checks) {
  std::vector<std::string_view> list;
  for (const auto& check : checks) list.push_back(check.id);
  return list;
}

class EnvChecks : public test::DiagnosticsWorldTest {
 protected:
  // An arm64 machine on build 19040 with its deployment service disabled and five drives.
  void old_arm64_machine() {
    m_.set_fact("build", "19040");
    m_.winsim({"reg-set", "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "DisplayVersion", "REG_SZ", "2004"});
    m_.set_fact("cpu", "arm64");
    m_.winsim({"service-set", "AppXSvc", "disabled"});
    m_.winsim({"drive-set", "C", "fixed", std::to_string(3 * k_gib), "."});
    m_.winsim({"drive-set", "D", "fixed", std::to_string(2 * k_gib)});
    m_.winsim({"drive-set", "E", "removable", std::to_string(64 * k_gib)});
    m_.winsim({"drive-set", "F", "fixed", std::to_string(4 * k_gib)});
    m_.winsim({"drive-set", "G", "fixed", std::to_string(4 * k_gib)});
  }
};

TEST_F(EnvChecks, TheFullListOfAnOldArm64Machine) {
  old_arm64_machine();
  start_world();
  auto checks = diagnostics::check_env_body(app_, std::nullopt, std::string("x64"));
  ASSERT_TRUE(checks.has_value());
  ASSERT_EQ(ids(*checks), (std::vector<std::string_view>{"os", "arch", "disk", "appx", "net", "admin"}));
  const auto& list = *checks;
  EXPECT_EQ(list[0], (diagnostics::EnvCheck{"os", "Operating System", "Windows 10 2004 (Build 19040), requires Build 19041 or later",
                               "fail"}));
  EXPECT_EQ(list[1], (diagnostics::EnvCheck{"arch", "CPU Architecture", "arm64, matched package Quillon-arm64.msix", "ok"}))
      << "the argument counts only when downloading";
  EXPECT_EQ(list[2], (diagnostics::EnvCheck{"disk", "Disk Space", "Drive C: 3.0 GB free (requires ≥ 4 GB)", "fail"}));
  EXPECT_EQ(list[3], (diagnostics::EnvCheck{"appx", "Deployment Services", "Service AppXSvc is disabled; confirm to restore it", "warn"}));
  EXPECT_EQ(list[4].status, "ok");
  EXPECT_TRUE(list[4].detail.starts_with("Both official sources reachable (Ostrel CDN ~")) << list[4].detail;
  EXPECT_EQ(list[5], (diagnostics::EnvCheck{"admin", "Administrator Privileges",
                               "Standard user mode; elevation will be requested once during install if needed", "warn"}));
  EXPECT_EQ(diagnostics::find_alternative_drive(data_dir()), "G:\\Quillon-Downloads");

  const std::string log = log_->snapshot();
  EXPECT_NE(log.find("[env] fail os: Windows 10 2004 (Build 19040), requires Build 19041 or later\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("[env] warn admin: Standard user mode"), std::string::npos);

  auto reply = diagnostics::check_env_json(app_, false, std::nullopt);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ((*reply)[3].dump(),
            R"({"id":"appx","title":"Deployment Services","detail":"Service AppXSvc is disabled; confirm to restore it","status":"warn"})");
}

TEST_F(EnvChecks, TheDownloadOnlyListMeasuresAgainstThisRunsCdnAnswer) {
  m_.winsim({"drive-set", "C", "fixed", std::to_string(3 * k_gib), "."});
  // The CDN announces 3 GiB: with its 64 MiB of headroom the download needs 3136 MiB.
  start_world(test::diagnostics_scenario(nlohmann::json::array(
      {{{"endpoint", "cdn.head"}, {"kind", "content_length"}, {"value", 3 * k_gib}},
       {{"endpoint", "catalog"}, {"kind", "status"}, {"status", 503}}})));
  auto checks = diagnostics::check_env_body(app_, true, std::string("arm64"));
  ASSERT_TRUE(checks.has_value());
  ASSERT_EQ(ids(*checks), (std::vector<std::string_view>{"os", "arch", "disk", "net"}));
  EXPECT_EQ((*checks)[1].detail, "arm64, matched package Quillon-arm64.msix");
  EXPECT_EQ((*checks)[2], (diagnostics::EnvCheck{"disk", "Disk Space", "Drive C: · At least 3136 MiB free required for download", "fail"}));
  EXPECT_EQ((*checks)[3].status, "warn");
  EXPECT_TRUE((*checks)[3].detail.starts_with("Ostrel CDN reachable (~")) << (*checks)[3].detail;

  auto machine_arch = diagnostics::check_env_body(app_, true, std::nullopt);
  ASSERT_TRUE(machine_arch.has_value());
  EXPECT_EQ((*machine_arch)[1].detail, "x64, matched package Quillon-x64.msix");
}

TEST_F(EnvChecks, AnUnknownArchitectureFailsBeforeAnyCheck) {
  auto checks = diagnostics::check_env_body(app_, true, std::string("riscv64"));
  ASSERT_FALSE(checks.has_value());
  EXPECT_EQ(checks.error().code, "BAD_ARCH");
  EXPECT_EQ(log_->snapshot(), "");
  EXPECT_FALSE(diagnostics::check_env_json(app_, true, std::string("ARM64")).has_value());
}

TEST_F(EnvChecks, WithoutSourcesTheCachedPackageOrTheKeptDownloadIsNamed) {
  start_world(test::diagnostics_scenario(test::offline_faults()));
  fs::create_directories(data_dir());
  test::write_file(data_dir() / "Quillon-x64.part", "partial");
  auto kept = diagnostics::run_env_checks(app_, false, "x64");
  EXPECT_EQ(kept[4].status, "fail");
  EXPECT_TRUE(kept[4].detail.starts_with("Cannot reach official sources (Ostrel CDN: ")) << kept[4].detail;
  EXPECT_TRUE(kept[4].detail.ends_with(". The unfinished download has been kept. Reconnect to resume.")) << kept[4].detail;

  fs::rename(data_dir() / "Quillon-x64.part", data_dir() / "Quillon-x64.msix");
  auto cached = diagnostics::run_env_checks(app_, true, "x86_64");
  EXPECT_EQ(cached[3], (diagnostics::EnvCheck{"net", "Network", "Official sources unavailable. The cached package will be verified.",
                                 "warn"}));
}

}  // namespace
}  // namespace qn
