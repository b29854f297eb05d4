#include "diagnostics/free_space_rules.hpp"

#include <gtest/gtest.h>

#include "core/app_handle.hpp"
#include "core/run_paths.hpp"
#include "core/ui_language.hpp"
#include "support/sim_machine.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

constexpr diagnostics::RunLanguage k_en{.english = true};
constexpr diagnostics::RunLanguage k_zh{.english = false};
constexpr std::uint64_t k_gib = 1ull << 30;
constexpr std::uint64_t k_mib = 1ull << 20;

std::optional<std::uint64_t> gib_tenths(int tenths) { return k_gib * static_cast<std::uint64_t>(tenths) / 10; }

TEST(DescribeDiskSpace, OneDriveNeedsFourGiB) {
  struct Case {
    std::optional<std::uint64_t> free;
    const char* status;
    const char* detail;
  };
  const Case cases[] = {
      {4 * k_gib, "ok", "Drive C: 4.0 GB free (requires ≥ 4 GB)"},
      {gib_tenths(39), "fail", "Drive C: 3.9 GB free (requires ≥ 4 GB)"},
      {4'252'017'623, "fail", "Drive C: 4.0 GB free (requires ≥ 4 GB)"},  // 3.96 GiB: shown rounded, judged exactly
      {4 * k_gib - 1, "fail", "Drive C: 4.0 GB free (requires ≥ 4 GB)"},
      {std::nullopt, "warn", "Unable to check free space; ensure at least 4 GB is available"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diagnostics::describe_disk_space({.label = "Drive C:", .free = c.free}, std::nullopt, k_en),
              (diagnostics::DiskVerdict{c.status, c.detail}))
        << c.free.value_or(0);
  }
  EXPECT_EQ(diagnostics::describe_disk_space({.label = "C: 盘", .free = gib_tenths(39)}, std::nullopt, k_zh).text,
            "C: 盘 可用 3.9 GB（需要 ≥ 4 GB）");
  EXPECT_EQ(diagnostics::describe_disk_space({.label = "C: 盘", .free = std::nullopt}, std::nullopt, k_zh).text,
            "无法读取磁盘空间，请确保至少有 4 GB 可用");
}

TEST(DescribeDiskSpace, TwoDrivesNeedOneAndAHalfAndTwoAndAHalfGiB) {
  struct Case {
    std::optional<std::uint64_t> package;
    std::optional<std::uint64_t> system;
    const char* status;
    const char* detail;
  };
  const Case cases[] = {
      {gib_tenths(20), gib_tenths(30), "ok",
       "Download Drive D: 2.0 GB free (≥ 1.5 GB), System Drive C: 3.0 GB free (≥ 2.5 GB)"},
      {1'610'612'736, 2'684'354'560, "ok",
       "Download Drive D: 1.5 GB free (≥ 1.5 GB), System Drive C: 2.5 GB free (≥ 2.5 GB)"},
      {1'610'612'735, gib_tenths(30), "fail",
       "Download Drive D: only has 1.5 GB free (needs ≥ 1.5 GB; System Drive C: has 3.0 GB)"},
      {gib_tenths(20), gib_tenths(20), "fail",
       "System Drive C: only has 2.0 GB free (needs ≥ 2.5 GB to unpack; Download Drive D: has 2.0 GB)"},
      {gib_tenths(10), gib_tenths(20), "fail",
       "Insufficient space on both Download Drive D: (1.0 / 1.5 GB) and System Drive C: (2.0 / 2.5 GB)"},
      {gib_tenths(10), std::nullopt, "fail", "Download Drive D: needs 1.5 GB free. Check the system drive as well."},
      {std::nullopt, gib_tenths(10), "fail", "System Drive C: needs 2.5 GB free. Check the download drive as well."},
      {gib_tenths(20), std::nullopt, "warn",
       "Unable to check free space; ensure ≥ 1.5 GB on download drive and ≥ 2.5 GB on system drive"},
      {std::nullopt, std::nullopt, "warn",
       "Unable to check free space; ensure ≥ 1.5 GB on download drive and ≥ 2.5 GB on system drive"},
  };
  for (const Case& c : cases) {
    const diagnostics::DriveReading package{.label = "Drive D:", .free = c.package};
    const diagnostics::DriveReading system{.label = "Drive C:", .free = c.system};
    EXPECT_EQ(diagnostics::describe_disk_space(package, system, k_en), (diagnostics::DiskVerdict{c.status, c.detail})) << c.detail;
  }
  EXPECT_EQ(diagnostics::describe_disk_space({.label = "D: 盘", .free = gib_tenths(10)}, diagnostics::DriveReading{"C: 盘", gib_tenths(30)}, k_zh)
                .text,
            "下载位置 D: 盘 可用 1.0 GB 不足（缓存安装包需 ≥ 1.5 GB；系统 C: 盘 可用 3.0 GB）");
}

class DiskCheck : public ::testing::Test {
 protected:
  DiskCheck() {
    m_.enter();
    store_ui_language(true);
    app_.manage(ctx_);
  }
  void drive(const std::string& letter, std::uint64_t free, const std::string& root = "") {
    m_.winsim({"drive-set", letter, "fixed", std::to_string(free), root});
  }
  // A package folder on drive D.
  void use_drive_d(std::uint64_t free) {
    fs::create_directories(m_.root() / "Volumes" / "D" / "Quillon");
    drive("D", free, "Volumes/D");
    ctx_->pkg_dir.set(m_.root() / "Volumes" / "D" / "Quillon");
  }

  test::SimMachine m_;
  App app_;
  std::shared_ptr<AppCtx> ctx_ = std::make_shared<AppCtx>();
};

TEST_F(DiskCheck, TheFullRunLooksAtBothDrivesWhenThePackageFolderIsNotOnTheSystemDrive) {
  drive("C", 3 * k_gib, ".");
  use_drive_d(2 * k_gib);
  EXPECT_EQ(diagnostics::check_disk_space(app_, k_en, std::nullopt),
            (diagnostics::EnvCheck{"disk", "Disk Space",
                      "Download Drive D: 2.0 GB free (≥ 1.5 GB), System Drive C: 3.0 GB free (≥ 2.5 GB)", "ok"}));
  EXPECT_TRUE(diagnostics::has_enough_space(m_.root() / "Volumes" / "D" / "Quillon"));

  ctx_->pkg_dir.set(std::nullopt);  // back to the data directory on C, which alone must hold 4 GiB
  const diagnostics::EnvCheck one = diagnostics::check_disk_space(app_, k_en, std::nullopt);
  EXPECT_EQ(one.status, "fail");
  EXPECT_EQ(one.detail, "Drive C: 3.0 GB free (requires ≥ 4 GB)");
}

TEST_F(DiskCheck, AFolderOnNoDriveUsesTheOneDriveRuleAndShowsItsPath) {
  const test::TempDir elsewhere;
  ctx_->pkg_dir.set(elsewhere.path());
  const diagnostics::EnvCheck item = diagnostics::check_disk_space(app_, k_en, std::nullopt);
  EXPECT_TRUE(item.detail.starts_with(elsewhere.path().string() + " ")) << item.detail;
  EXPECT_NE(item.detail.find("(requires ≥ 4 GB)"), std::string::npos) << item.detail;
}

TEST_F(DiskCheck, TheDownloadOnlyRunComparesWithWhatTheDownloadStillNeeds) {
  struct Case {
    std::string free;
    const char* arch;
    const char* status;
    const char* detail;
  };
  const Case cases[] = {
      // No package for the architecture: the need is 1.5 GiB, shown as MiB.
      {std::to_string(k_gib), "riscv64", "fail", "Drive C: · At least 1536 MiB free required for download"},
      {"1610612736", "riscv64", "ok", "Drive C: · Enough space for download"},
      {"1610612735", "riscv64", "fail", "Drive C: · At least 1536 MiB free required for download"},
      // Without a source answer in the cache the estimate is 1.5 GiB too.
      {std::to_string(k_gib), "x64", "fail", "Drive C: · At least 1536 MiB free required for download"},
      {std::to_string(2 * k_gib), "arm64", "ok", "Drive C: · Enough space for download"},
      {"unreadable", "x64", "warn", "Drive C: · Cannot read available space on download drive"},
  };
  for (const Case& c : cases) {
    m_.winsim({"drive-set", "C", "fixed", c.free, "."});
    EXPECT_EQ(diagnostics::check_disk_space(app_, k_en, c.arch), (diagnostics::EnvCheck{"disk", "Disk Space", c.detail, c.status}))
        << c.free << " " << c.arch;
  }
  m_.winsim({"drive-set", "C", "fixed", std::to_string(k_mib), "."});
  EXPECT_EQ(diagnostics::check_disk_space(app_, k_zh, "x64").detail, "C: 盘 · 下载目录至少需要 1536 MiB 可用空间");
}

TEST_F(DiskCheck, AnUnresolvablePackageFolderIsAWarning) {
  test::write_file(m_.local_app_data() / "org.vemnu.quillon-installer", "a file where the folder belongs");
  const diagnostics::EnvCheck item = diagnostics::check_disk_space(app_, k_en, std::nullopt);
  EXPECT_EQ(item.status, "warn");
  EXPECT_EQ(item.detail, "Unable to resolve download directory: Unable to create app data directory");
}

TEST_F(DiskCheck, TheQuickTestCountsUnreadableSpaceAsEnough) {
  struct Case {
    std::string c_free;
    std::string d_free;
    bool on_d;
    bool enough;
  };
  const Case cases[] = {
      {std::to_string(4 * k_gib), "0", false, true},
      {std::to_string(4 * k_gib - 1), "0", false, false},
      {"unreadable", "0", false, true},
      {std::to_string(3 * k_gib), std::to_string(2 * k_gib), true, true},
      {std::to_string(2 * k_gib), std::to_string(2 * k_gib), true, false},
      {std::to_string(3 * k_gib), std::to_string(k_gib), true, false},
      {"unreadable", "unreadable", true, true},
      {std::to_string(3 * k_gib), "unreadable", true, true},
  };
  fs::create_directories(m_.root() / "Volumes" / "D" / "Quillon");
  for (const Case& c : cases) {
    m_.winsim({"drive-set", "C", "fixed", c.c_free, "."});
    m_.winsim({"drive-set", "D", "fixed", c.d_free, "Volumes/D"});
    const fs::path dir = c.on_d ? m_.root() / "Volumes" / "D" / "Quillon" : m_.local_app_data();
    EXPECT_EQ(diagnostics::has_enough_space(dir), c.enough) << c.c_free << " " << c.d_free << " " << c.on_d;
  }
}

}  // namespace
}  // namespace qn
