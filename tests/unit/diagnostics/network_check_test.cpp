#include "diagnostics/network_check.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

constexpr diagnostics::RunLanguage k_en{.english = true};
constexpr diagnostics::RunLanguage k_zh{.english = false};

sources::SourceProbe probe(std::optional<std::uint64_t> cdn_ms, std::optional<std::uint64_t> store_ms) {
  sources::SourceProbe probe{.cdn = std::unexpected(std::string("request to cdn failed: HTTP 503")),
                             .store = std::unexpected(std::string("Store catalogue unreachable"))};
  if (cdn_ms) {
    sources::CdnHeadInfo info;
    info.latency_ms = *cdn_ms;
    probe.cdn = info;
  }
  if (store_ms) {
    sources::StorePackagePick pick;
    pick.elapsed_ms = *store_ms;
    probe.store = pick;
  }
  return probe;
}

TEST(NetItem, TellsWhichSourcesAnswered) {
  struct Case {
    Result<sources::SourceProbe> probe;
    const char* status;
    const char* en;
    const char* zh;
  };
  const Case cases[] = {
      {probe(42, 120), "ok", "Both official sources reachable (Ostrel CDN ~42 ms · Microsoft Store ~120 ms)",
       "双官方源均可达（Ostrel CDN ~42ms · Microsoft Store ~120ms）"},
      {probe(42, std::nullopt), "warn", "Ostrel CDN reachable (~42 ms); Microsoft Store unreachable, using Ostrel CDN",
       "Ostrel CDN 可达（~42ms）；Microsoft Store 暂不可达，将使用 Ostrel 源"},
      {probe(std::nullopt, 7), "warn",
       "Microsoft Store reachable (~7 ms); Ostrel CDN unreachable, using Microsoft Store",
       "Microsoft Store 可达（~7ms）；Ostrel CDN 暂不可达，将使用微软商店源"},
      {probe(std::nullopt, std::nullopt), "fail",
       "Cannot reach official sources (Ostrel CDN: request to cdn failed: HTTP 503; Microsoft Store: Store catalogue "
       "unreachable)",
       "无法连接官方下载源（Ostrel CDN：request to cdn failed: HTTP 503；Microsoft Store：Store catalogue unreachable）"},
      {std::unexpected(CmdError{"NO_PACKAGE", "Unsupported CPU architecture", "hint"}), "fail",
       "Cannot reach official sources: [NO_PACKAGE] Unsupported CPU architecture",
       "无法连接官方下载源：[NO_PACKAGE] Unsupported CPU architecture"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diagnostics::describe_source_probe(c.probe, k_en), (diagnostics::EnvCheck{"net", "Network", c.en, c.status}));
    EXPECT_EQ(diagnostics::describe_source_probe(c.probe, k_zh), (diagnostics::EnvCheck{"net", "网络连通", c.zh, c.status}));
  }
  EXPECT_EQ(diagnostics::check_network_sources("x86", k_en, std::nullopt),
            (diagnostics::EnvCheck{"net", "Network", "Unsupported architecture; cannot determine download URL", "fail"}));
  EXPECT_EQ(diagnostics::network_check_lost(k_en), (diagnostics::EnvCheck{"net", "Network", "Network check exited unexpectedly", "fail"}));
}

TEST(NetItem, WithoutSourcesACachedPackageOrAKeptDownloadIsNamed) {
  const test::TempDir dir;
  const fs::path package = dir / "Quillon-x64.msix";
  const diagnostics::EnvCheck down = diagnostics::describe_source_probe(probe(std::nullopt, std::nullopt), k_en);
  const diagnostics::EnvCheck warn = diagnostics::describe_source_probe(probe(42, std::nullopt), k_en);

  EXPECT_EQ(diagnostics::apply_offline_fallback(down, package, k_en), down) << "nothing cached";
  EXPECT_EQ(diagnostics::apply_offline_fallback(down, std::nullopt, k_en), down) << "no package path";

  test::write_file(dir / "Quillon-x64.part", "partial");
  EXPECT_EQ(diagnostics::apply_offline_fallback(down, package, k_en).detail,
            down.detail + ". The unfinished download has been kept. Reconnect to resume.");
  EXPECT_EQ(diagnostics::apply_offline_fallback(down, package, k_zh).detail, down.detail + "。未完成的下载已保留，请联网后继续。");
  EXPECT_EQ(diagnostics::apply_offline_fallback(down, package, k_en).status, "fail");

  test::write_file(package, "a package");
  EXPECT_EQ(diagnostics::apply_offline_fallback(down, package, k_en).status, "fail") << "a part file means it is not complete";
  fs::remove(dir / "Quillon-x64.part");
  EXPECT_EQ(diagnostics::apply_offline_fallback(down, package, k_en),
            (diagnostics::EnvCheck{"net", "Network", "Official sources unavailable. The cached package will be verified.", "warn"}));
  EXPECT_EQ(diagnostics::apply_offline_fallback(warn, package, k_en), warn) << "only a failure falls back";

  fs::remove(package);
  fs::create_directory(package);
  EXPECT_EQ(diagnostics::apply_offline_fallback(down, package, k_en), down) << "a folder is no cached package";
}

}  // namespace
}  // namespace qn
