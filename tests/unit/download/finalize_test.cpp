/*
 * Checks how a finished part file becomes the package: a test lays out files in its own temporary
 * folder, calls finalize_download and looks at what is left on disk. With a Store record the size
 * and digest decide, and the record supplies the validator; without one the part's own ETag
 * companion is carried over. No server is involved.
 */
#include "download/finalize.hpp"

#include <gtest/gtest.h>

#include "core/text_util.hpp"
#include "core/ui_language.hpp"
#include "download/companion_paths.hpp"
#include "sources/store_cache.hpp"
#include "download_world.hpp"
#include "support/temp_dir.hpp"

namespace qn::download {
namespace {

// The members are built in the order they are declared, each path from the one before it, so dir
// has to stay first.
struct Folder {
  test::TempDir dir;
  std::filesystem::path package = dir / "Quillon-x64.msix";
  CompanionPaths paths = companion_paths(package);
  std::string bytes = test::pattern_bytes(1000);
  Folder() { store_ui_language(true); }

  sources::StoreDownload record() const {
    sources::StoreDownload store;
    store.package_full_name = "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1";
    store.sha256 = test::sha256_hex(bytes);
    store.arch = "x64";
    store.size = bytes.size();
    return store;
  }
  bool exists(const std::filesystem::path& path) const { return std::filesystem::exists(path); }
};

TEST(Finalize, StoreFileOneByteShortIsRemoved) {
  Folder f;
  // Dropping the first byte changes the digest as well as the size; the size message expected
  // below shows that the size is judged first.
  test::write_file(f.paths.part, f.bytes.substr(1));
  test::write_file(f.paths.part_etag, sources::store_cache_key(f.record()));
  test::write_file(f.paths.segments, "{}");
  auto result = finalize_download(f.package, f.record());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "HASH_MISMATCH");
  EXPECT_EQ(result.error().message, "Downloaded file size does not match Microsoft Store metadata");
  EXPECT_EQ(result.error().hint, "expected 1000 bytes, got 999 bytes");
  EXPECT_FALSE(f.exists(f.paths.part));
  EXPECT_FALSE(f.exists(f.paths.part_etag));
  EXPECT_FALSE(f.exists(f.paths.segments));
  EXPECT_FALSE(f.exists(f.package));
}

TEST(Finalize, StoreFileWithAnotherDigestIsRemoved) {
  Folder f;
  std::string corrupt = f.bytes;
  // Flipping one bit keeps the length at 1000 bytes, so the size check passes and only the digest
  // can refuse the file.
  corrupt[500] ^= 1;
  test::write_file(f.paths.part, corrupt);
  auto result = finalize_download(f.package, f.record());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "HASH_MISMATCH");
  EXPECT_EQ(result.error().message, "Package SHA-256 verification failed");
  EXPECT_FALSE(f.exists(f.paths.part));
}

TEST(Finalize, StoreFileWithUpperCaseDigestPasses) {
  Folder f;
  auto record = f.record();
  record.sha256 = ascii_upper(record.sha256);
  test::write_file(f.paths.part, f.bytes);
  // For a Store package the part's validator has no say: the final etag companion is the record's
  // cache key, not this text.
  test::write_file(f.paths.part_etag, "stale");
  test::write_file(f.paths.segments, "{}");
  test::write_file(f.paths.etag, "old");
  ASSERT_TRUE(finalize_download(f.package, record));
  EXPECT_EQ(test::read_file(f.package), f.bytes);
  EXPECT_EQ(test::read_file(f.paths.etag), sources::store_cache_key(record));
  // The digest is compared without regard to case but saved as the record spells it, here in upper
  // case.
  EXPECT_EQ(test::read_file(f.paths.sha256), record.sha256);
  EXPECT_FALSE(f.exists(f.paths.part));
  EXPECT_FALSE(f.exists(f.paths.part_etag));
  EXPECT_FALSE(f.exists(f.paths.segments));
}

TEST(Finalize, VendorFileWithoutEtagLeavesNoValidator) {
  Folder f;
  test::write_file(f.package, "old package");
  // Both companions describe the old package. If they outlived it, the new bytes would be taken
  // for the file they name.
  test::write_file(f.paths.etag, "\"old\"");
  test::write_file(f.paths.sha256, "old digest of a Store package");
  test::write_file(f.paths.part, f.bytes);
  ASSERT_TRUE(finalize_download(f.package, std::nullopt));
  EXPECT_EQ(test::read_file(f.package), f.bytes);
  EXPECT_FALSE(f.exists(f.paths.etag));
  EXPECT_FALSE(f.exists(f.paths.sha256));
}

TEST(Finalize, VendorFileKeepsItsEtag) {
  Folder f;
  test::write_file(f.paths.part, f.bytes);
  // The line break is trimmed on the way, so the companion holds just the quoted tag.
  test::write_file(f.paths.part_etag, "\"v1\"\n");
  ASSERT_TRUE(finalize_download(f.package, std::nullopt));
  EXPECT_EQ(test::read_file(f.paths.etag), "\"v1\"");
  EXPECT_FALSE(f.exists(f.paths.part_etag));
}

TEST(Finalize, AFailedRenameKeepsEverything) {
  Folder f;
  test::write_file(f.paths.part, f.bytes);
  test::write_file(f.paths.part_etag, "\"v1\"");
  // A file cannot be renamed onto a folder, so the last step fails while the downloaded part is
  // still good and worth keeping for another try.
  std::filesystem::create_directories(f.package / "inner");
  auto result = finalize_download(f.package, std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Failed to save download");
  EXPECT_TRUE(f.exists(f.paths.part));
  EXPECT_TRUE(f.exists(f.paths.part_etag));
}

}  // namespace
}  // namespace qn::download
