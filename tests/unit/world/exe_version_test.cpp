/*
 * Checks how version information and the signature share one executable. The information has to be
 * added first, because the signature covers it: adding it later is refused, and editing it in a
 * signed file breaks the signature. Reading it does not depend on the signature being valid.
 */
#include "exe_version.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "exe_signature.hpp"
#include "support/temp_dir.hpp"

namespace qn::world {
namespace {

namespace fs = std::filesystem;

const SigningIdentity& publisher() {
  // The lambda runs once, on the first call. If it throws, the static stays uninitialised and the
  // next call tries again.
  static const SigningIdentity identity = [] {
    auto made = create_signing_identity(SignerProfile{});
    if (!made) throw std::runtime_error(made.error());
    return std::move(*made);
  }();
  return identity;
}

fs::path program(const test::TempDir& dir, const std::string& name) {
  const fs::path path = dir / name;
  test::write_file(path, std::string("\x7f" "ELF") + std::string(50'000, 'p'));
  return path;
}

TEST(ExeVersion, TheVersionInformationIsReadBeforeAndAfterTheSignatureThatCoversIt) {
  const test::TempDir dir;
  const fs::path exe = program(dir, "app.exe");
  EXPECT_EQ(read_version_info(exe), ExeVersionInfo{}) << "no version resource: empty texts";

  const ExeVersionInfo info{"Quillon Installer", "1.9.2.0"};
  ASSERT_TRUE(add_version_info(exe, info));
  EXPECT_EQ(read_version_info(exe), info);
  ASSERT_TRUE(sign_executable(exe, publisher()));
  EXPECT_EQ(read_version_info(exe), info);
  EXPECT_EQ(check_executable_signature(exe, {publisher().root.get()}).status, "Valid");

  // The refusal must also leave the file as it was, which is why the first information is read
  // once more below.
  const auto refused = add_version_info(exe, {"Other", "9.9.9"});
  ASSERT_FALSE(refused) << "version information after the signature would lie outside it";
  EXPECT_EQ(read_version_info(exe), info);
}

TEST(ExeVersion, ChangingTheVersionOfASignedCopyBreaksItsSignature) {
  const test::TempDir dir;
  const fs::path exe = program(dir, "app.exe");
  ASSERT_TRUE(add_version_info(exe, {"Quillon Installer", "1.9.2"}));
  ASSERT_TRUE(sign_executable(exe, publisher()));
  std::string bytes = test::read_file(exe);
  const size_t at = bytes.find("1.9.2");
  ASSERT_NE(at, std::string::npos);
  // Index 4 of "1.9.2" is its last digit, so the text becomes "1.9.3" with the same length and no
  // offset in the file moves. The reader therefore still finds the information, and only the
  // signature check notices the change.
  bytes[at + 4] = '3';
  test::write_file(exe, bytes);
  EXPECT_EQ(read_version_info(exe).file_version, "1.9.3");
  EXPECT_EQ(check_executable_signature(exe, {publisher().root.get()}).status, "HashMismatch");
}

}  // namespace
}  // namespace qn::world
