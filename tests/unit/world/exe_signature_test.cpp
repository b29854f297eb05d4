/*
 * Signs small made-up executables and pins down the status that each kind of damage gets. A test
 * writes its files to its own temporary directory, signs them with an identity cached per
 * publisher, and hands the checker a list of roots, so trust is chosen call by call. The hand-made
 * trailers also show the layout that the checker reads: signature data, the magic, then eight
 * bytes of length at the very end of the file.
 */
#include "exe_signature.hpp"

#include <fstream>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace qn::world {
namespace {

namespace fs = std::filesystem;

// A std::map keeps references to its elements valid while others are added, so a test may hold the
// raw root pointer from here for as long as it runs.
const SigningIdentity& signer(const std::string& publisher = "CN=Vemnu Software, O=Vemnu, C=US") {
  static std::map<std::string, SigningIdentity> made;
  auto it = made.find(publisher);
  if (it == made.end()) {
    SignerProfile profile;
    profile.publisher_subject = publisher;
    auto identity = create_signing_identity(profile);
    if (!identity) throw std::runtime_error(identity.error());
    it = made.emplace(publisher, std::move(*identity)).first;
  }
  return it->second;
}

// The literal is split after \x7f because a hex escape takes every hex digit that follows, and the
// E of ELF is one.
fs::path program(const test::TempDir& dir, const std::string& name, std::string_view head = "\x7f" "ELF") {
  const fs::path path = dir / name;
  test::write_file(path, std::string(head) + std::string(100'000, 'b'));
  return path;
}

void append(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

TEST(ExeSignature, AnAppendedSignatureIsCheckedForReal) {
  const test::TempDir dir;
  const std::vector<X509*> trusted{signer().root.get()};

  const fs::path good = program(dir, "good.exe");
  ASSERT_TRUE(sign_executable(good, signer()));
  const SignatureCheck valid = check_executable_signature(good, trusted);
  EXPECT_EQ(valid.status, "Valid") << valid.detail;
  EXPECT_EQ(valid.subject, "CN=Vemnu Software, O=Vemnu, C=US");
  EXPECT_EQ(check_executable_signature(good, {}).status, "UnknownError") << "an untrusted root";

  const fs::path windows = program(dir, "windows.exe", "MZ\x90");
  ASSERT_TRUE(sign_executable(windows, signer()));
  EXPECT_EQ(check_executable_signature(windows, trusted).status, "Valid");

  const fs::path tampered = program(dir, "tampered.exe");
  ASSERT_TRUE(sign_executable(tampered, signer()));
  {
    // Opening for both reading and writing edits in place instead of truncating. The block closes
    // the stream, so the byte is on disk before the check. Offset 50 lies in the 'b' filler, so
    // the X is a real change.
    std::fstream file(tampered, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(50);
    file.put('X');
  }
  EXPECT_EQ(check_executable_signature(tampered, trusted).status, "HashMismatch");

  const fs::path extended = program(dir, "extended.exe");
  ASSERT_TRUE(sign_executable(extended, signer()));
  append(extended, "more");
  EXPECT_EQ(check_executable_signature(extended, trusted).status, "NotSigned") << "bytes after the trailer";
}

TEST(ExeSignature, UnsignedBrokenAndForeignFiles) {
  const test::TempDir dir;
  EXPECT_EQ(check_executable_signature(program(dir, "plain.exe"), {}).status, "NotSigned");
  EXPECT_EQ(check_executable_signature(program(dir, "notes.txt", "text"), {}).status, "NotSupportedFileFormat");
  EXPECT_FALSE(looks_like_executable(dir / "missing.exe"));

  const fs::path huge = program(dir, "huge.exe");
  // The explicit count of 8 keeps the zero bytes, which would end a plain C string. Read low byte
  // first the length is 16,777,215, far more than the roughly 100,000 bytes in the file.
  append(huge, std::string(k_exe_signature_magic) + std::string("\xff\xff\xff\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(check_executable_signature(huge, {}).status, "UnknownError") << "a length past the file";

  const fs::path garbage = program(dir, "garbage.exe");
  // Here the length, 0x20, matches the 32 filler bytes exactly, so the bounds hold and the failure
  // comes from the content.
  append(garbage, std::string(32, 'g') + std::string(k_exe_signature_magic) + std::string("\x20\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(check_executable_signature(garbage, {}).status, "UnknownError") << "no CMS before the trailer";
}

}  // namespace
}  // namespace qn::world
