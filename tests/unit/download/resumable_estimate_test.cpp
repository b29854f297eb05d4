/*
 * Checks how many bytes of disk space a download is said to need, given the files in the package
 * folder and what the CDN answered. The estimate is the bytes still to fetch plus 64 MiB, and
 * saved bytes are taken off only when the validator, the range support and the segment records
 * allow it. The answers are built by hand and the part files are only given a length, so nothing
 * is transferred.
 */
#include "download/resumable_estimate.hpp"

#include <gtest/gtest.h>

#include "download/companion_paths.hpp"
#include "download/segments_file.hpp"
#include "support/temp_dir.hpp"

namespace qn::download {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t GiB = 1024 * MiB;
// This is 1.5 GiB: the estimate when there is no usable answer, and the least one when nothing has
// been saved.
constexpr std::uint64_t k_default = 1'610'612'736;

struct Folder {
  test::TempDir dir;
  std::filesystem::path package = dir / "Quillon-x64.msix";
  CompanionPaths paths = companion_paths(package);

  // Extends an empty file to the wanted length instead of writing the bytes, so gigabyte sizes
  // stay cheap on file systems with sparse files.
  void part_of(std::uint64_t length) {
    test::write_file(paths.part, "");
    std::filesystem::resize_file(paths.part, length);
  }
};

sources::CdnHeadInfo answer(std::uint64_t length, std::optional<std::string> etag = "\"v\"", std::uint16_t status = 200,
                            bool ranges = true, std::optional<std::string> version = std::nullopt) {
  sources::CdnHeadInfo info;
  info.status = status;
  info.etag = std::move(etag);
  info.content_length = length;
  info.accept_ranges = ranges;
  info.version = std::move(version);
  return info;
}

// Ignores the path and reports a fixed version, so the package in the folder need not be a real
// archive.
ManifestVersionReader manifest(std::string version) {
  return [version](const std::filesystem::path&) -> Result<std::string> { return version; };
}

TEST(ResumableEstimate, WithoutSavedBytes) {
  Folder f;
  EXPECT_EQ(estimate_resumable_bytes(f.package, std::nullopt, nullptr), k_default);
  // 100 MiB plus the 64 MiB margin is less than the default, so the default stands; the 2 GiB
  // answer below exceeds it.
  EXPECT_EQ(estimate_resumable_bytes(f.package, answer(100 * MiB), nullptr), k_default);
  EXPECT_EQ(estimate_resumable_bytes(f.package, answer(2 * GiB), nullptr), 2 * GiB + 64 * MiB);
  // An answer that is not a success counts as none.
  EXPECT_EQ(estimate_resumable_bytes(f.package, answer(2 * GiB, "\"v\"", 404), nullptr), k_default);
  // Adding the margin here would wrap round to just under 64 MiB, so the sum has to stop at the
  // largest value.
  EXPECT_EQ(estimate_resumable_bytes(f.package, answer(UINT64_MAX), nullptr), UINT64_MAX);
  // With nothing in the source caches the estimate is made without an answer; no request is sent.
  EXPECT_EQ(probe_resumable_bytes("x64", "https://cdn.invalid/Quillon-x64.msix", f.package, nullptr), k_default);
}

TEST(ResumableEstimate, CompletePackages) {
  Folder f;
  test::write_file(f.package, "package");
  EXPECT_EQ(estimate_resumable_bytes(f.package, std::nullopt, nullptr), 0u);
  const auto newer = answer(2 * GiB, "\"v\"", 200, true, "2.0.0.0");
  EXPECT_EQ(estimate_resumable_bytes(f.package, newer, manifest("2.0.0.0")), 0u);
  // An older package is downloaded again in full and saves nothing, so the whole size counts.
  EXPECT_EQ(estimate_resumable_bytes(f.package, newer, manifest("1.0.0.0")), 2 * GiB + 64 * MiB);
}

TEST(ResumableEstimate, SavedBytesOfASingleStream) {
  Folder f;
  f.part_of(1 * GiB);
  test::write_file(f.paths.part_etag, "\"v\"");
  // Of 2 GiB, 1 GiB is on disk, which leaves 1 GiB and the margin. The default is no lower limit
  // once saved bytes count.
  EXPECT_EQ(estimate_resumable_bytes(f.package, answer(2 * GiB), nullptr), 1 * GiB + 64 * MiB);
  // Another validator, a weak ETag, no range support: the saved bytes do not count.
  EXPECT_EQ(estimate_resumable_bytes(f.package, answer(2 * GiB, "\"w\""), nullptr), 2 * GiB + 64 * MiB);
  EXPECT_EQ(estimate_resumable_bytes(f.package, answer(2 * GiB, "W/\"v\""), nullptr), 2 * GiB + 64 * MiB);
  EXPECT_EQ(estimate_resumable_bytes(f.package, answer(2 * GiB, "\"v\"", 200, false), nullptr), 2 * GiB + 64 * MiB);
  // A part file as long as the answer is not a resumable one.
  EXPECT_EQ(estimate_resumable_bytes(f.package, answer(1 * GiB), nullptr), k_default);
}

TEST(ResumableEstimate, SavedBytesOfASegmentedDownload) {
  Folder f;
  f.part_of(2 * GiB);
  test::write_file(f.paths.part_etag, "\"v\"");
  // Each record holds a segment's start, the position reached and its end. The first segment is
  // complete and the second has half of its 1 GiB, so 512 MiB remain. The part file already has
  // its full length and says nothing about progress.
  const std::vector<SegmentRecord> records{{0, 1 * GiB, 1 * GiB}, {1 * GiB, GiB + GiB / 2, 2 * GiB}};
  test::write_file(f.paths.segments, format_segments_meta(2 * GiB, "\"v\"", records));
  EXPECT_EQ(estimate_resumable_bytes(f.package, answer(2 * GiB), nullptr), GiB / 2 + 64 * MiB);
  test::write_file(f.paths.segments, "broken");
  // With unreadable records no byte of the part file can be trusted as written, so the full size
  // counts again.
  EXPECT_EQ(estimate_resumable_bytes(f.package, answer(2 * GiB), nullptr), 2 * GiB + 64 * MiB);
}

TEST(ResumableEstimate, SmallSegmentedPackagesCountContiguously) {
  // At 12 MiB the segments hold 4 + 6 = 10 MiB, but only the unbroken 4 MiB from the start count,
  // which leaves 8. At 24 MiB both segments count, 4 + 12 = 16 MiB, which also leaves 8.
  for (const auto& [size, expected] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
           {12 * MiB, 8 * MiB + 64 * MiB}, {24 * MiB, 24 * MiB - 16 * MiB + 64 * MiB}}) {
    Folder f;
    f.part_of(size);
    test::write_file(f.paths.part_etag, "\"v\"");
    const std::vector<SegmentRecord> records{{0, 4 * MiB, size / 2}, {size / 2, size, size}};
    test::write_file(f.paths.segments, format_segments_meta(size, "\"v\"", records));
    EXPECT_EQ(estimate_resumable_bytes(f.package, answer(size), nullptr), expected) << size;
  }
}

TEST(ResumableEstimate, NothingSavedStillNeedsTheDefault) {
  Folder f;
  // An empty part file with a matching validator saves nothing, so the default still applies as
  // the least estimate.
  f.part_of(0);
  test::write_file(f.paths.part_etag, "\"v\"");
  EXPECT_EQ(estimate_resumable_bytes(f.package, answer(100 * MiB), nullptr), k_default);
}

}  // namespace
}  // namespace qn::download
