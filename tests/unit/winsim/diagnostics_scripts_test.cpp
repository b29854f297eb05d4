#include "powershell/diagnostics_scripts.hpp"

#include <gtest/gtest.h>

#include "diagnostics/report_probes.hpp"
#include "diagnostics/self_info.hpp"
#include "exe_signature.hpp"
#include "powershell/script_table.hpp"
#include "support/signed_packages.hpp"
#include "support/sim_machine.hpp"

namespace winsim::powershell {
namespace {

namespace fs = std::filesystem;

class DiagnosticsScripts : public ::testing::Test {
 protected:
  void SetUp() override { m_.enter(); }

  ScriptReply self_signature(const fs::path& file) {
    return check_self_signature(ScriptCall{m_.root(), qn::diagnostics::self_signature_script(file)});
  }
  fs::path program(const std::string& name) const {
    const fs::path path = dir_ / name;
    fs::create_directories(dir_);
    qn::test::write_file(path, "\x7f" "ELF" + std::string(4096, 'p'));
    return path;
  }

  qn::test::SimMachine m_;
  fs::path dir_ = m_.root().parent_path() / "bin";
};

TEST_F(DiagnosticsScripts, TheComponentCheckIsRecognisedAndAnswersReady) {
  auto recognised = recognise_script(qn::diagnostics::k_components_script);
  ASSERT_TRUE(recognised) << recognised.error();
  EXPECT_EQ((*recognised)->name, "ps-components");
  const ScriptReply reply = check_ps_components(ScriptCall{m_.root(), qn::diagnostics::k_components_script});
  EXPECT_EQ(reply.exit_code, 0);
  EXPECT_EQ(reply.out, "READY\r\n");
  EXPECT_EQ(check_ps_components(ScriptCall{m_.root(), std::string(qn::diagnostics::k_components_script) + ";"}).exit_code, 1);
}

TEST_F(DiagnosticsScripts, TheSelfSignatureCheckJudgesTheProgramsOwnSignature) {
  auto recognised = recognise_script(qn::diagnostics::self_signature_script("/x/quillon-installer.exe"));
  ASSERT_TRUE(recognised) << recognised.error();
  EXPECT_EQ((*recognised)->name, "self-signature");

  EXPECT_EQ(self_signature(program("plain.exe")).out, "UNSIGNED\r\n");

  const fs::path signed_exe = program("it's \u2018$signed\u2019 [1].exe");
  ASSERT_TRUE(qn::world::sign_executable(signed_exe, qn::test::store_signer()));
  EXPECT_EQ(self_signature(signed_exe).out, "") << "the root is not trusted yet";
  qn::test::trust_signer(m_.root(), qn::test::store_signer());
  const ScriptReply valid = self_signature(signed_exe);
  EXPECT_EQ(valid.exit_code, 0);
  EXPECT_EQ(valid.out, "VALID\r\n");

  const ScriptReply missing = self_signature(dir_ / "missing.exe");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(missing.err.starts_with("Get-AuthenticodeSignature : Cannot find path"));
}

}  // namespace
}  // namespace winsim::powershell
