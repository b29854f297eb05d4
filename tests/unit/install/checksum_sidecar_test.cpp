#include "install/checksum_sidecar.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/file_digest.hpp"
#include "core/ui_language.hpp"
#include "support/temp_dir.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

const CmdError k_malformed{"HASH_MISMATCH", "Invalid package SHA-256 sidecar",
                           "Please delete the cached package and re-download."};
const CmdError k_mismatch{"HASH_MISMATCH", "Package SHA-256 verification failed",
                          "Local file digest does not match the official Microsoft Store SHA-256. Installation "
                          "blocked; please re-download."};

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class ChecksumSidecar : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ui_language(true);
    test::write_file(package_, "package bytes");
    digest_ = hash_file_sha256(package_).value();
  }
  void write_sidecar(std::string_view text) const { test::write_file(sidecar_, text); }

  test::TempDir dir_;
  fs::path package_ = dir_ / "Quillon-x64.msix";
  fs::path sidecar_ = dir_ / "Quillon-x64.sha256";
  std::string digest_;
};

TEST(ChecksumSidecarPath, ReplacesTheExtension) {
  EXPECT_EQ(install::checksum_sidecar_path("/p/Quillon-x64.msix"), fs::path("/p/Quillon-x64.sha256"));
  EXPECT_EQ(install::checksum_sidecar_path("/p/a.b.msix"), fs::path("/p/a.b.sha256"));
  EXPECT_EQ(install::checksum_sidecar_path("/p/package"), fs::path("/p/package.sha256"));
}

TEST_F(ChecksumSidecar, AbsentMeansNothingIsDigested) {
  EXPECT_TRUE(install::check_checksum_sidecar(package_));
  // Without a record the package itself is never opened.
  EXPECT_TRUE(install::check_checksum_sidecar(dir_ / "missing.msix"));
  fs::create_symlink(dir_ / "nowhere", sidecar_);
  EXPECT_TRUE(install::check_checksum_sidecar(package_)) << "a dangling link is no record";
}

TEST_F(ChecksumSidecar, TheFirstWordIsTheDigestInEitherCase) {
  const std::string records[] = {
      digest_,
      upper(digest_) + "  Quillon-x64.msix\n",
      "\n\t " + digest_ + "\tQuillon-x64.msix",
      digest_ + "\u3000trailing words are ignored",
  };
  for (const std::string& record : records) {
    write_sidecar(record);
    EXPECT_TRUE(install::check_checksum_sidecar(package_)) << record;
  }
}

TEST_F(ChecksumSidecar, AMalformedRecordIsRefusedBeforeAnyDigest) {
  const std::string records[] = {
      "", "   \n", digest_.substr(1), digest_ + "0", digest_.substr(1) + "g", digest_.substr(2) + "\u00e9",
      "sha256:" + digest_,
  };
  fs::remove(package_);  // a digest would fail differently
  for (const std::string& record : records) {
    write_sidecar(record);
    EXPECT_EQ(install::check_checksum_sidecar(package_), std::unexpected(k_malformed)) << record;
  }
}

TEST_F(ChecksumSidecar, AnotherDigestIsAMismatch) {
  std::string other = digest_;
  other[0] = other[0] == '0' ? '1' : '0';
  write_sidecar(other + "  Quillon-x64.msix");
  EXPECT_EQ(install::check_checksum_sidecar(package_), std::unexpected(k_mismatch));
}

TEST_F(ChecksumSidecar, UnreadableRecordsAreIoErrors) {
  write_sidecar("\xff\xfe" + digest_);
  EXPECT_EQ(install::check_checksum_sidecar(package_),
            std::unexpected(CmdError{"IO_ERROR", "Unable to read package checksum file",
                                     "stream did not contain valid UTF-8"}));

  fs::remove(sidecar_);
  fs::create_directory(sidecar_);
  EXPECT_EQ(install::check_checksum_sidecar(package_),
            std::unexpected(CmdError{"IO_ERROR", "Unable to read package checksum file", "Is a directory (os error 21)"}));
}

TEST_F(ChecksumSidecar, APipeInItsPlaceIsABadPathAndNeverOpened) {
  ASSERT_EQ(::mkfifo(sidecar_.c_str(), 0600), 0);
  EXPECT_EQ(install::check_checksum_sidecar(package_),
            std::unexpected(CmdError{"BAD_PATH", "Only regular cache files may be used", ""}));
}

TEST_F(ChecksumSidecar, ALinkToARecordIsFollowed) {
  test::write_file(dir_ / "elsewhere.txt", digest_);
  fs::create_symlink(dir_ / "elsewhere.txt", sidecar_);
  EXPECT_TRUE(install::check_checksum_sidecar(package_));
}

TEST_F(ChecksumSidecar, ARecordLargerThanAnyDocumentIsMalformed) {
  write_sidecar(digest_);
  fs::resize_file(sidecar_, 32ull * 1024 * 1024 + 1);  // sparse: nothing is written
  EXPECT_EQ(install::check_checksum_sidecar(package_), std::unexpected(k_malformed));
}

TEST_F(ChecksumSidecar, ADigestFailureComesBackUnchanged) {
  write_sidecar(digest_);
  fs::remove(package_);
  auto checked = install::check_checksum_sidecar(package_);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), hash_file_sha256(package_).error());
}

}  // namespace
}  // namespace qn
