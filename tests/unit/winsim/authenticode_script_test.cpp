#include "powershell/authenticode_script.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "install/authenticode.hpp"
#include "support/signed_packages.hpp"
#include "support/sim_machine.hpp"

namespace winsim::powershell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_publisher = "CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8";
constexpr std::string_view k_root = "CN=Simulated Store Signing Root, O=Microsoft Corporation, L=Redmond, S=Washington, C=US";

class AuthenticodeScript : public ::testing::Test {
 protected:
  void SetUp() override { m_.enter(); }

  ScriptReply run(const fs::path& package) {
    return read_authenticode_signature(ScriptCall{m_.root(), qn::install::authenticode_script(package)});
  }
  fs::path build(const std::string& name, const qn::world::SigningIdentity* signer) const {
    qn::world::MsixRecipe recipe;
    recipe.extra_entries = {{"Assets/logo.png", std::string(4096, 'p')}};
    return qn::test::build_package(dir_ / name, recipe, signer);
  }
  static std::string line(std::string_view status, std::string_view subject, std::string_view issuer) {
    nlohmann::ordered_json value = {{"Status", status}, {"Subject", subject}, {"Issuer", issuer}};
    return value.dump() + "\r\n";
  }

  qn::test::SimMachine m_;
  fs::path dir_ = m_.root().parent_path() / "pkgs";
};

TEST_F(AuthenticodeScript, ChecksTheSignatureAgainstTheTrustedRoots) {
  const fs::path package = build("Quillon-x64.msix", &qn::test::store_signer());
  EXPECT_EQ(run(package).out, line("UnknownError", k_publisher, k_root)) << "the root is not trusted yet";

  qn::test::trust_signer(m_.root(), qn::test::store_signer());
  const ScriptReply valid = run(package);
  EXPECT_EQ(valid.exit_code, 0);
  EXPECT_EQ(valid.out, line("Valid", k_publisher, k_root));
  EXPECT_EQ(valid.err, "");

  qn::test::tamper_entry(package, "Assets/logo.png");
  EXPECT_EQ(run(package).out, line("HashMismatch", k_publisher, k_root));
}

TEST_F(AuthenticodeScript, UnsignedAndForeignFilesHaveNoSigner) {
  EXPECT_EQ(run(build("unsigned.msix", nullptr)).out, line("NotSigned", "", ""));
  qn::test::write_file(dir_ / "notes.txt", "not an archive");
  EXPECT_EQ(run(dir_ / "notes.txt").out, line("NotSupportedFileFormat", "", ""));
}

TEST_F(AuthenticodeScript, ReadsThePathBackFromItsLiteral) {
  qn::test::trust_signer(m_.root(), qn::test::store_signer());
  const fs::path package = build("it's \u2018$x\u2019 [1].msix", &qn::test::store_signer());
  EXPECT_EQ(run(package).out, line("Valid", k_publisher, k_root));
}

TEST_F(AuthenticodeScript, AMissingFileFailsAsTheCmdletDoes) {
  const ScriptReply missing = run(dir_ / "missing.msix");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err.substr(0, missing.err.find("\r\n")),
            "Get-AuthenticodeSignature : Cannot find path '" + (dir_ / "missing.msix").string() + "' because it does not exist.");
  EXPECT_NE(missing.err.find("FullyQualifiedErrorId : FileNotFound,"
                             "Microsoft.PowerShell.Commands.GetAuthenticodeSignatureCommand\r\n"),
            std::string::npos);
}

TEST_F(AuthenticodeScript, APipeOrAnotherFormIsRefusedLoudly) {
  fs::create_directories(dir_);
  ASSERT_EQ(::mkfifo((dir_ / "pipe.msix").c_str(), 0600), 0);
  const ScriptReply pipe = run(dir_ / "pipe.msix");
  EXPECT_EQ(pipe.exit_code, 1);
  EXPECT_NE(pipe.err.find("winsim powershell.exe: the script looks like authenticode-signature but its path"),
            std::string::npos)
      << pipe.err;

  std::string other = qn::install::authenticode_script(dir_ / "a.msix");
  other.replace(other.find("ConvertTo-Json -Compress"), 24, "ConvertTo-Json");
  EXPECT_NE(read_authenticode_signature(ScriptCall{m_.root(), other}).err.find("looks like authenticode-signature"),
            std::string::npos);
}

}  // namespace
}  // namespace winsim::powershell
