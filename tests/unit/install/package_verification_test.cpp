/*
 * Verifies package files built in a folder beside the machine root and compares the exact error or
 * the returned details. Several tests break two things at once to pin the order of the checks:
 * Windows build, size, digest companion, manifest, and then the PowerShell signature run with its
 * publisher and issuer. The count from calls() shows whether a refusal came before that run.
 * Signers must be trusted on the simulated machine before a package counts as validly signed; the
 * last test covers the two JSON forms of a result.
 */
#include "install/package_verification.hpp"

#include <sys/stat.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "core/file_digest.hpp"
#include "install/authenticode.hpp"
#include "install_fixture.hpp"
#include "support/signed_packages.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_tamper_hint =
    "The package may be corrupted or tampered with. Do not install untrusted files—re-download from the official CDN.";
// Used for the signer with a foreign publisher, so that the publisher is the only thing wrong with
// it.
constexpr std::string_view k_root = "CN=Simulated Store Signing Root, O=Microsoft Corporation, L=Redmond, S=Washington, C=US";

class VerifyPackageFile : public test::InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    // Must follow the base SetUp. Without this trust, correctly signed packages would stop at the
    // signature step.
    test::trust_signer(m_.root(), test::store_signer());
  }

  // A null signer leaves the package unsigned. The default name is the same for each build, so a
  // later package takes the place of the earlier one, and a companion digest beside it is called
  // Quillon-x64.sha256.
  fs::path build(const world::MsixRecipe& recipe, const world::SigningIdentity* signer, const std::string& name = "Quillon-x64.msix") const {
    return test::build_package(dir_ / name, recipe, signer);
  }
  fs::path build_signed(const world::MsixRecipe& recipe) const { return build(recipe, &test::store_signer()); }

  fs::path dir_ = m_.root().parent_path() / "pkgs";
};

TEST_F(VerifyPackageFile, ASignedPackageOfTheServedAppPasses) {
  const fs::path package = build_signed(test::package_recipe("2.4.1.0"));
  auto verified = install::verify_package_file(package, "x86_64");
  ASSERT_TRUE(verified) << verified.error().message << ": " << verified.error().hint;
  // Publisher and issuer are the bare common names cut from the certificate subjects, without the
  // CN= prefix or the parts after it. The x64 package is accepted for x86_64, so both spellings
  // mean the same processor.
  EXPECT_EQ(*verified, (install::VerifiedPackage{.signature = "Valid",
                                        .publisher = "7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8",
                                        .issuer = "Simulated Store Signing Root",
                                        .identity = "Ostrel.Pavik",
                                        .version = "2.4.1.0",
                                        .size = test::k_package_bytes}));
  // One PowerShell run, after every check that needs none.
  EXPECT_EQ(calls(), (std::vector<std::string>{"authenticode-signature"}));
}

TEST_F(VerifyPackageFile, EachBrokenPackageFailsAtItsStep) {
  struct Case {
    std::string name;
    // Runs inside the loop, not when the table is built, so a row's changes to the machine's trust
    // do not reach the rows before it.
    std::function<fs::path()> make;
    std::string expected_arch;
    CmdError error;
    // True when the package gets as far as the signature step, which costs exactly one recorded
    // call.
    bool signature_checked;
  };
  // Starts from a fresh default recipe each time, so a row differs from a good package only in
  // what its change sets.
  const auto with = [](std::function<void(world::MsixRecipe&)> change) {
    world::MsixRecipe recipe = test::package_recipe();
    change(recipe);
    return recipe;
  };
  const world::SignerProfile other_publisher{.root_subject = std::string(k_root), .publisher_subject = "CN=Someone Else, O=Elsewhere"};
  // The publisher is the expected one here and only the root is foreign, so the publisher check
  // passes and the issuer check is reached.
  const world::SignerProfile other_issuer{.root_subject = "CN=Contoso Root, O=Contoso, C=US",
                                          .publisher_subject = "CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8"};
  // Row order matters: the untrusted root row uses the same signer that the last row trusts, so it
  // has to stay ahead of it.
  const Case cases[] = {
      {"one byte short", [&] { return build_signed(with([](auto& s) { s.size = test::k_package_bytes - 1; })); }, "x64",
       {"BAD_PACKAGE", "Abnormal package size (file may be incomplete)", "Check the selected file or re-download the package."},
       false},
      {"name in another case", [&] { return build_signed(with([](auto& s) { s.name = "ostrel.pavik"; })); }, "x64",
       {"BAD_IDENTITY", "Unexpected package identity (ostrel.pavik)",
        "This file is not the official Quillon desktop package. Installation aborted."},
       false},
      {"name before publisher",
       [&] {
         // Name and publisher are both wrong, and the identity error wins, which fixes the name
         // check as the earlier one.
         return build_signed(with([](auto& s) {
           s.name = "Other.App";
           s.publisher = "CN=Other";
         }));
       },
       "x64",
       {"BAD_IDENTITY", "Unexpected package identity (Other.App)",
        "This file is not the official Quillon desktop package. Installation aborted."},
       false},
      {"manifest publisher", [&] { return build_signed(with([](auto& s) { s.publisher = "CN=Someone Else"; })); }, "x64",
       {"BAD_PUBLISHER", "Manifest publisher does not match Ostrel",
        "Manifest publisher: CN=Someone Else. Installation aborted for safety."},
       false},
      {"x86 on x64", [&] { return build_signed(with([](auto& s) { s.arch = "x86"; })); }, "x64",
       {"BAD_ARCH", "Package architecture mismatch (package is x86)",
        "Please choose or download the package matching your CPU architecture."},
       false},
      {"arm64 on x64", [&] { return build_signed(with([](auto& s) { s.arch = "ARM64"; })); }, "x86_64",
       {"BAD_ARCH", "Package architecture mismatch (package is ARM64)",
        "Please choose or download the package matching your CPU architecture."},
       false},
      {"x64 on another processor", [&] { return build_signed(test::package_recipe()); }, "riscv64",
       {"BAD_ARCH", "Package architecture mismatch (package is x64)",
        "Please choose or download the package matching your CPU architecture."},
       false},
      {"unsigned", [&] { return build(test::package_recipe(), nullptr); }, "x64",
       {"BAD_SIGNATURE", "Invalid digital signature (NotSigned)", std::string(k_tamper_hint)}, true},
      {"tampered entry",
       [&] {
         auto recipe = test::package_recipe();
         recipe.size += 64 * 1024;  // rewriting the archive may move a few bytes; it stays large enough
         // Signed first and altered afterwards, so the signature is present but covers the old
         // content: HashMismatch, not NotSigned.
         const fs::path package = build_signed(recipe);
         test::tamper_entry(package, "Assets/padding-0000.bin");
         return package;
       },
       "x64", {"BAD_SIGNATURE", "Invalid digital signature (HashMismatch)", std::string(k_tamper_hint)}, true},
      {"untrusted root", [&] { return build(test::package_recipe(), &test::signer_with(other_issuer)); }, "x64",
       {"BAD_SIGNATURE", "Invalid digital signature (UnknownError)", std::string(k_tamper_hint)}, true},
      {"signer is another publisher",
       [&] {
         // The signer has to be trusted here, or the package would already fail as BAD_SIGNATURE
         // and the certificate's publisher would not be compared.
         test::trust_signer(m_.root(), test::signer_with(other_publisher));
         return build(test::package_recipe(), &test::signer_with(other_publisher));
       },
       "x64",
       {"BAD_PUBLISHER", "Certificate publisher does not match Ostrel",
        "Actual publisher: CN=Someone Else, O=Elsewhere. Installation aborted for safety."},
       true},
      {"issuer is not Microsoft",
       [&] {
         // Trusting this root makes the signature valid, which shows that a trusted chain alone is
         // not enough: the issuer must be Microsoft as well.
         test::trust_signer(m_.root(), test::signer_with(other_issuer));
         return build(test::package_recipe(), &test::signer_with(other_issuer));
       },
       "x64",
       {"BAD_ISSUER", "Certificate was not issued by Microsoft",
        "Actual issuer: CN=Contoso Root, O=Contoso, C=US. Installation aborted for safety."},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the calls recorded for the previous row, so the count below belongs to this row
    // alone. Removing a file that does not exist is no error.
    std::filesystem::remove(m_.root() / "journal.jsonl");
    const fs::path package = c.make();
    EXPECT_EQ(install::verify_package_file(package, c.expected_arch), std::unexpected(c.error));
    EXPECT_EQ(calls().size(), c.signature_checked ? 1u : 0u);
  }
}

TEST_F(VerifyPackageFile, TheSizeIsJudgedBeforeTheCompanionAndTheDigestBeforeTheManifest) {
  world::MsixRecipe short_recipe = test::package_recipe();
  short_recipe.size = test::k_package_bytes - 1;
  const fs::path short_package = build_signed(short_recipe);
  // The companion is malformed too, and would give the sidecar error if it were read before the
  // size was judged.
  test::write_file(dir_ / "Quillon-x64.sha256", "not a digest");
  EXPECT_EQ(install::verify_package_file(short_package, "x64").error().code, "BAD_PACKAGE");

  // A file that is no archive at all, with a digest record of another file.
  test::write_file(dir_ / "Quillon-x64.msix", std::string(test::k_package_bytes, 'z'));
  // Sixty-four hex digits make a well-formed digest that simply does not match, so the failure is
  // a mismatch and not a malformed companion. It is reported before anything tries to open the
  // file as an archive.
  test::write_file(dir_ / "Quillon-x64.sha256", std::string(64, 'a'));
  EXPECT_EQ(install::verify_package_file(dir_ / "Quillon-x64.msix", "x64").error().message, "Package SHA-256 verification failed");
}

TEST_F(VerifyPackageFile, AMatchingCompanionPassesAndAnotherDigestBlocks) {
  const fs::path package = build_signed(test::package_recipe());
  const std::string digest = hash_file_sha256(package).value();
  std::string upper = digest;
  // toupper is undefined for negative values, hence the cast to unsigned char first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The line has the sha256sum layout of digest, two spaces and file name. It passes, so the
  // digest is compared in any letter case and the text after it is tolerated.
  test::write_file(dir_ / "Quillon-x64.sha256", upper + "  Quillon-x64.msix\n");
  EXPECT_TRUE(install::verify_package_file(package, "x64"));

  // One digit short of 64, so the companion itself is rejected, with another message than a digest
  // that differs.
  test::write_file(dir_ / "Quillon-x64.sha256", std::string(63, 'a'));
  EXPECT_EQ(install::verify_package_file(package, "x64").error().message, "Invalid package SHA-256 sidecar");
}

TEST_F(VerifyPackageFile, NamesAreReadTheWayWindowsWritesThem) {
  // A lower-case identifier followed by another part; neutral in any case passes anywhere.
  world::MsixRecipe recipe = test::package_recipe("1.0.0.7", "NeUtRaL");
  // The certificate still carries the identifier in upper case, so the manifest value is matched
  // without regard to case and only up to the comma.
  recipe.publisher = "cn=7c2e9a41-d5b8-4f63-a0e2-19b4c7f3d6a8, O=Ostrel";
  const fs::path package = build_signed(recipe);
  for (std::string_view arch : {"x64", "aarch64", "unknown"}) EXPECT_TRUE(install::verify_package_file(package, arch)) << arch;

  // An issuer name without a common name is reported whole.
  const world::SignerProfile plain_root{.root_subject = "O=Microsoft Corporation, C=US",
                                        .publisher_subject = "CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8"};
  test::trust_signer(m_.root(), test::signer_with(plain_root));
  // Built under its own name, with the default manifest, so only the certificate's root differs
  // from a normal package.
  const fs::path other = build(test::package_recipe(), &test::signer_with(plain_root), "other.msix");
  auto verified = install::verify_package_file(other, "x64");
  ASSERT_TRUE(verified) << verified.error().hint;
  // The organisation alone satisfies the issuer check; the common name is needed just for the
  // short form.
  EXPECT_EQ(verified->issuer, "O=Microsoft Corporation, C=US");
}

TEST_F(VerifyPackageFile, OnlyARegularFileIsRead) {
  fs::create_directories(dir_);
  const fs::path pipe = dir_ / "pipe.msix";
  // A plain blocking open of a pipe waits until a writer appears, and there is none here, so
  // verification that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(install::verify_package_file(pipe, "x64"),
            std::unexpected(CmdError{"BAD_PATH", "Package path is not a regular file", "Choose a regular MSIX file."}));
  // A folder is not reported as BAD_PATH like the pipe, but as a read failure with the system's
  // own text, EISDIR being 21 on Linux.
  EXPECT_EQ(install::verify_package_file(dir_, "x64"),
            std::unexpected(CmdError{"IO_ERROR", "Unable to read package file", "Is a directory (os error 21)"}));
  EXPECT_EQ(install::verify_package_file(dir_ / "missing.msix", "x64"),
            std::unexpected(CmdError{"IO_ERROR", "Unable to read package file", "No such file or directory (os error 2)"}));
  // None of the three paths got as far as PowerShell.
  EXPECT_TRUE(calls().empty());
}

TEST_F(VerifyPackageFile, AnOldWindowsIsRefusedFirst) {
  // The file does not exist either, so getting the build error instead of IO_ERROR proves that the
  // Windows build is checked before the file is touched.
  m_.set_fact("build", "19040");
  EXPECT_EQ(install::verify_package_file(dir_ / "missing.msix", "x64").error().code, "UNSUPPORTED_OS_BUILD");
}

TEST_F(VerifyPackageFile, TextsFollowTheLanguage) {
  // False selects the Chinese texts. The error code stays the same in both languages, and the
  // package name is still inserted into the message.
  store_ui_language(false);
  world::MsixRecipe recipe = test::package_recipe();
  recipe.name = "Ostrel.Other";
  auto refused = install::verify_package_file(build_signed(recipe), "x64");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (CmdError{"BAD_IDENTITY", "包身份异常（Ostrel.Other）", "该文件不是官方 Quillon 桌面版安装包，已中止安装。"}));
}

TEST(VerifiedPackageJson, SortedAsAValueAndInDeclarationOrderAsAReply) {
  const install::VerifiedPackage package{.signature = "Valid",
                                .publisher = "7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8",
                                .issuer = "Root",
                                .identity = "Ostrel.Pavik",
                                .version = "1.2.3.4",
                                .size = 10485760};
  // nlohmann::json sorts its keys, which puts identity first. An indent of -1 writes everything on
  // one line, and the replace handler substitutes invalid UTF-8 where the default would throw.
  EXPECT_EQ(install::serialize_package_identity(package).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
            R"({"identity":"Ostrel.Pavik","issuer":"Root","publisher":"7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8",)"
            R"("signature":"Valid","size":10485760,"version":"1.2.3.4"})");
  // The same values in the order of the struct's fields, signature first and size last, so
  // reordering the reply's keys breaks this comparison.
  EXPECT_EQ(install::verified_package_reply(package).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
            R"({"signature":"Valid","publisher":"7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8","issuer":"Root",)"
            R"("identity":"Ostrel.Pavik","version":"1.2.3.4","size":10485760})");
}

}  // namespace
}  // namespace qn
