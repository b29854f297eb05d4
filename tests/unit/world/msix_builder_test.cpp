/*
 * Builds packages, opens them with libzip to compare their inner structure with what the block map
 * claims, and runs the signature checker over intact and altered copies. One signing identity is
 * shared by the tests, and the checker is told which root to accept. Altered packages are made in
 * two ways: through libzip, which rewrites the archive, and by flipping a single byte in the file.
 * Every package lives in a temporary directory of its test.
 */
#include "msix_builder.hpp"

#include <zip.h>

#include <gtest/gtest.h>

#include "msix_signature.hpp"
#include "support/temp_dir.hpp"

namespace qn::world {
namespace {

// zip_discard frees the archive without writing anything back, so looking into a package cannot
// change it.
struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipDiscard>;

// ZIP_CHECKCONS makes libzip compare the local headers with the central directory, so an
// inconsistent archive gives a null pointer here, and callers must test for that.
Archive open_archive(const std::filesystem::path& path) {
  int error = 0;
  return Archive(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
}

// Returns an empty string for an entry that is missing, cannot be opened or reads short. A caller
// cannot tell these from an empty entry, so expectations should look for content.
std::string entry_text(zip_t* archive, const char* name) {
  zip_stat_t stat;
  if (zip_stat(archive, name, 0, &stat) != 0) return {};
  std::string text(stat.size, '\0');
  zip_file_t* file = zip_fopen(archive, name, 0);
  if (!file) return {};
  const zip_int64_t n = zip_fread(file, text.data(), stat.size);
  zip_fclose(file);
  return n == static_cast<zip_int64_t>(stat.size) ? text : std::string();
}

// One signing identity for the whole file: RSA keys take a moment to make.
const SigningIdentity& signer() {
  static const SigningIdentity identity = std::move(create_signing_identity(SignerProfile{}).value());
  return identity;
}

// A null root stands for an empty trust list.
SignatureCheck check(const std::filesystem::path& path, X509* root) {
  return check_msix_signature(path, root ? std::vector<X509*>{root} : std::vector<X509*>{});
}

TEST(BuildMsix, WritesAnArchiveOfTheExactSizeWithTheIdentityInItsManifest) {
  test::TempDir dir;
  MsixRecipe recipe;
  recipe.version = "2.4.1.0";
  recipe.arch = "arm64";
  recipe.size = 10485760;
  auto built = build_msix(dir / "p.msix", recipe, &signer());
  ASSERT_TRUE(built.has_value()) << built.error();
  EXPECT_EQ(built->size, 10485760u);
  EXPECT_EQ(std::filesystem::file_size(dir / "p.msix"), 10485760u);
  EXPECT_EQ(built->sha256.size(), 64u);

  Archive archive = open_archive(dir / "p.msix");
  ASSERT_TRUE(archive);
  const std::string manifest = entry_text(archive.get(), "AppxManifest.xml");
  EXPECT_NE(manifest.find("<Identity Name=\"Ostrel.Pavik\" Publisher=\"CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8\" "
                          "Version=\"2.4.1.0\" ProcessorArchitecture=\"arm64\" />"),
            std::string::npos)
      << manifest;
  const std::string block_map = entry_text(archive.get(), "AppxBlockMap.xml");
  // 46 is the 30 fixed bytes of a local file header plus the 16 characters of "AppxManifest.xml".
  // The raw bytes of the file are compared with it further down.
  EXPECT_NE(block_map.find("<File Name=\"AppxManifest.xml\" Size=\"" + std::to_string(manifest.size()) + "\" LfhSize=\"46\">"),
            std::string::npos);
  // The block map writes paths with a backslash, whereas the archive entry itself is named with a
  // forward slash.
  EXPECT_NE(block_map.find("Assets\\padding-0000.bin"), std::string::npos);
  EXPECT_FALSE(entry_text(archive.get(), "[Content_Types].xml").empty());
  EXPECT_EQ(entry_text(archive.get(), "AppxSignature.p7x").substr(0, 4), "PKCX");

  // The block map's LfhSize is the real local header: 30 bytes, the name, no extra field.
  const std::string head = test::read_file(dir / "p.msix").substr(0, 30);
  EXPECT_EQ(head.substr(0, 4), std::string("PK\x03\x04", 4));
  // Bytes 26 and 27 hold the name length and 28 and 29 the extra field length, low byte first. The
  // casts stop a byte above 127 from being sign-extended. A length of 16 at the start of the file
  // fits the manifest being the first entry.
  EXPECT_EQ(static_cast<unsigned char>(head[26]) | static_cast<unsigned char>(head[27]) << 8, 16);
  EXPECT_EQ(static_cast<unsigned char>(head[28]) | static_cast<unsigned char>(head[29]) << 8, 0);
}

TEST(BuildMsix, TheSignatureVerifiesAgainstTheSigningRootOnly) {
  test::TempDir dir;
  ASSERT_TRUE(build_msix(dir / "p.msix", MsixRecipe{}, &signer()).has_value());

  const SignatureCheck valid = check(dir / "p.msix", signer().root.get());
  EXPECT_EQ(valid.status, "Valid") << valid.detail;
  EXPECT_EQ(valid.subject, "CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8");
  EXPECT_EQ(valid.issuer, "CN=Simulated Store Signing Root, O=Microsoft Corporation, L=Redmond, S=Washington, C=US");
  EXPECT_EQ(valid.thumbprint.size(), 40u);

  const SignatureCheck untrusted = check(dir / "p.msix", nullptr);
  EXPECT_EQ(untrusted.status, "UnknownError");
  // The signer's subject is reported even when its root is not accepted.
  EXPECT_EQ(untrusted.subject, valid.subject);

  // The stranger is made from the same default profile, so its root differs in key and not in the
  // configured names. A match by name alone would wrongly give "Valid".
  auto stranger = create_signing_identity(SignerProfile{});
  ASSERT_TRUE(stranger.has_value());
  EXPECT_EQ(check(dir / "p.msix", stranger->root.get()).status, "UnknownError");
}

TEST(BuildMsix, AnUnsignedPackageIsNotSigned) {
  test::TempDir dir;
  ASSERT_TRUE(build_msix(dir / "p.msix", MsixRecipe{}, nullptr).has_value());
  Archive archive = open_archive(dir / "p.msix");
  ASSERT_TRUE(archive);
  // zip_name_locate returns -1 for a name that the archive does not have.
  EXPECT_LT(zip_name_locate(archive.get(), "AppxSignature.p7x", 0), 0);
  EXPECT_EQ(check(dir / "p.msix", signer().root.get()).status, "NotSigned");
}

TEST(BuildMsix, ChangedAddedOrRemovedEntriesBreakTheSignature) {
  const std::vector<std::pair<const char*, std::function<void(zip_t*)>>> tampering = {
      {"manifest changed",
       [](zip_t* archive) {
         // zip_source_buffer does not copy the data, and libzip reads it only in zip_close, after
         // this lambda has returned. The string must be static to live that long; the same holds
         // for the added entry below.
         static const std::string other = "<Package><Identity Name=\"Evil\" Version=\"9.9.9.9\"/></Package>";
         zip_file_replace(archive, static_cast<zip_uint64_t>(zip_name_locate(archive, "AppxManifest.xml", 0)),
                          zip_source_buffer(archive, other.data(), other.size(), 0), 0);
       }},
      {"entry added",
       [](zip_t* archive) {
         static const std::string extra = "payload";
         zip_file_add(archive, "Extra.dll", zip_source_buffer(archive, extra.data(), extra.size(), 0), 0);
       }},
      {"entry removed",
       [](zip_t* archive) { zip_delete(archive, static_cast<zip_uint64_t>(zip_name_locate(archive, "[Content_Types].xml", 0))); }},
  };
  for (const auto& [name, tamper] : tampering) {
    test::TempDir dir;
    MsixRecipe recipe;
    recipe.extra_entries = {{"Quillon.exe", "MZ program"}};
    ASSERT_TRUE(build_msix(dir / "p.msix", recipe, &signer()).has_value());
    int error = 0;
    zip_t* archive = zip_open((dir / "p.msix").c_str(), 0, &error);
    ASSERT_NE(archive, nullptr);
    tamper(archive);
    // The changes reach the file here, and zip_close also frees the handle. That is why this
    // archive is not held in the discarding pointer used elsewhere.
    ASSERT_EQ(zip_close(archive), 0) << name;
    EXPECT_EQ(check(dir / "p.msix", signer().root.get()).status, "HashMismatch") << name;
  }
}

// The entries are hashed side by side; a changed byte in any of them, early or late in the
// archive, still breaks the signature.
TEST(CheckMsixSignature, AChangedByteInAnyEntryOfALargePackageBreaksTheSignature) {
  test::TempDir dir;
  MsixRecipe recipe;
  // 40 << 20 is 41,943,040 bytes. The entries are numbered from 0000 to 0004, so the loop touches
  // the first, the middle and the last.
  recipe.size = 40u << 20;  // five padding entries
  ASSERT_TRUE(build_msix(dir / "p.msix", recipe, &signer()).has_value());
  const SignatureCheck valid = check(dir / "p.msix", signer().root.get());
  ASSERT_EQ(valid.status, "Valid") << valid.detail;
  const std::string original = test::read_file(dir / "p.msix");
  for (const std::string entry : {"Assets/padding-0000.bin", "Assets/padding-0002.bin", "Assets/padding-0004.bin"}) {
    // Stored entries with no extra field: the data follows the local header's name.
    const std::size_t data = original.find(entry);
    ASSERT_NE(data, std::string::npos) << entry;
    std::string changed = original;
    // The first match of the name is in the local header, because the central directory comes at
    // the end of a zip file and the block map uses backslashes. The position plus the name length
    // is the start of the data, and the flipped bit lies 4 MiB into it. XOR with 1 changes the
    // byte whatever its value. Each round starts from the original, so one byte differs at a time.
    changed[data + entry.size() + (4u << 20)] ^= 0x01;
    test::write_file(dir / "p.msix", changed);
    EXPECT_EQ(check(dir / "p.msix", signer().root.get()).status, "HashMismatch") << entry;
  }
}

TEST(BuildMsix, RefusesASizeBelowTheSmallestArchiveAndLeavesNothing) {
  test::TempDir dir;
  MsixRecipe recipe;
  recipe.size = 1000;
  auto built = build_msix(dir / "p.msix", recipe, &signer());
  ASSERT_FALSE(built.has_value());
  EXPECT_NE(built.error().find("below the smallest archive"), std::string::npos);
  // A refused build must not leave a partial file behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CheckMsixSignature, AFileThatIsNoArchiveHasNoSupportedFormat) {
  test::TempDir dir;
  test::write_file(dir / "p.msix", "not a zip archive");
  EXPECT_EQ(check(dir / "p.msix", signer().root.get()).status, "NotSupportedFileFormat");
}

}  // namespace
}  // namespace qn::world
