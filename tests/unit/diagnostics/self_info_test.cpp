#include "diagnostics/self_info.hpp"

#include <nlohmann/json.hpp>

#include "core/settings_store.hpp"
#include "diagnostics_fixture.hpp"
#include "exe_signature.hpp"
#include "support/signed_packages.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

class SelfInfo : public test::DiagnosticsTest {
 protected:
  fs::path program(const fs::path& folder) const {
    fs::create_directories(folder);
    const fs::path path = folder / "quillon-installer.exe";
    test::write_file(path, "\x7f" "ELF" + std::string(8192, 'q'));
    return path;
  }
  void sign(const fs::path& path) const {
    test::trust_signer(m_.root(), test::store_signer());
    ASSERT_TRUE(world::sign_executable(path, test::store_signer()));
  }
  void record_origin(const nlohmann::json& origin) {
    ASSERT_TRUE(update_settings(app_, [&](nlohmann::json& settings) { settings["task_origin"] = origin; }));
  }
  diagnostics::InstallerSelfInfo read(const fs::path& exe) { return diagnostics::read_installer_self_info_at(app_, exe); }

  fs::path apps_ = m_.root() / "Program Files" / "Quillon Installer";
};

TEST_F(SelfInfo, AStandAloneCopyIsSignedOrPortableByItsOwnSignature) {
  const fs::path exe = program(apps_);
  EXPECT_EQ(read(exe), (diagnostics::InstallerSelfInfo{.kind = "portable", .signature = "unsigned", .task_origin = std::nullopt}));
  sign(exe);
  EXPECT_EQ(read(exe), (diagnostics::InstallerSelfInfo{.kind = "signed", .signature = "valid", .task_origin = std::nullopt}));
  m_.winsim({"fail", "self-signature", "1"});
  EXPECT_EQ(read(exe), (diagnostics::InstallerSelfInfo{.kind = "portable", .signature = "unknown", .task_origin = std::nullopt}))
      << "PowerShell could not tell";
  EXPECT_EQ(calls(), (std::vector<std::string>{"self-signature", "self-signature", "self-signature"}));
}

TEST_F(SelfInfo, AnUninstallerBesideTheProgramMeansASetupInstallation) {
  const fs::path exe = program(apps_);
  fs::create_directory(apps_ / "uninstall.exe");
  EXPECT_EQ(read(exe).kind, "portable") << "a folder of that name";
  fs::remove(apps_ / "uninstall.exe");
  test::write_file(m_.root() / "uninstall-elsewhere.exe", "MZ");
  fs::create_symlink(m_.root() / "uninstall-elsewhere.exe", apps_ / "uninstall.exe");
  EXPECT_EQ(read(exe).kind, "portable") << "a link";
  fs::remove(apps_ / "uninstall.exe");
  test::write_file(apps_ / "uninstall.exe", "MZ");
  sign(exe);
  EXPECT_EQ(read(exe), (diagnostics::InstallerSelfInfo{.kind = "setup", .signature = "valid", .task_origin = std::nullopt}));
}

TEST_F(SelfInfo, ThePerUserCopyIsScheduledAndNamesTheOriginThisVersionRecorded) {
  const fs::path exe = program(data_dir() / "bin");
  test::write_file(data_dir() / "bin" / "uninstall.exe", "MZ");
  EXPECT_EQ(read(exe), (diagnostics::InstallerSelfInfo{.kind = "scheduled", .signature = "unsigned", .task_origin = std::nullopt}));
  EXPECT_EQ(read(data_dir() / "bin" / "." / "quillon-installer.exe").kind, "scheduled") << "compared as a path";

  struct Case {
    nlohmann::json origin;
    std::optional<std::string_view> expected;
  };
  const Case cases[] = {
      {{{"version", "1.9.1"}, {"kind", "setup"}}, "setup"},
      {{{"version", "1.9.1"}, {"kind", "portable"}}, "portable"},
      {{{"version", "1.9.0"}, {"kind", "setup"}}, std::nullopt},
      {{{"version", "1.9.1"}, {"kind", "scheduled"}}, std::nullopt},
      {{{"version", "1.9.1"}}, std::nullopt},
      {"setup", std::nullopt},
  };
  for (const Case& c : cases) {
    record_origin(c.origin);
    EXPECT_EQ(read(exe).task_origin, c.expected) << c.origin.dump();
  }
  record_origin({{"version", "1.9.1"}, {"kind", "setup"}});
  EXPECT_EQ(read(program(apps_)).task_origin, std::nullopt) << "only the per-user copy has an origin";
}

TEST_F(SelfInfo, WhatCannotBeLearntIsUnknown) {
  const fs::path exe = program(apps_);
  test::write_file(data_dir(), "a file where the data directory belongs");
  EXPECT_EQ(read(exe), diagnostics::InstallerSelfInfo{});
  fs::remove(data_dir());
  EXPECT_EQ(diagnostics::read_installer_self_info_at(app_, std::nullopt), diagnostics::InstallerSelfInfo{});
  EXPECT_TRUE(calls().empty()) << "nothing is asked without the facts";
}

TEST_F(SelfInfo, TheRunningProgramIsReadThroughItsOwnPath) {
  EXPECT_EQ(diagnostics::read_installer_self_info(app_),
            (diagnostics::InstallerSelfInfo{.kind = "portable", .signature = "unsigned", .task_origin = std::nullopt}));
}

}  // namespace
}  // namespace qn
