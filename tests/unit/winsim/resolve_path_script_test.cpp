#include "powershell/resolve_path_script.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace winsim::powershell {
namespace {

namespace fs = std::filesystem;

ScriptReply run(std::string_view script) { return resolve_literal_path(ScriptCall{fs::path("/unused"), script}); }

TEST(ResolveLiteralPath, PrintsAnExistingPathAsPowerShellDoes) {
  qn::test::TempDir dir;
  fs::create_directory(dir / "a`b");
  fs::create_symlink(dir / "gone", dir / "dangling");
  const std::string folder = (dir / "a`b").string();
  const std::pair<std::string, std::string> cases[] = {
      {"Write-Output (Resolve-Path -LiteralPath \"" + dir.path().string() + "/a``b\").Path", folder},
      {"  Write-Output (Resolve-Path -LiteralPath '" + folder + "').Path\r\n", folder},
      {"Write-Output (Resolve-Path -LiteralPath '" + dir.path().string() + "/dangling').Path",
       (dir / "dangling").string()},
  };
  for (const auto& [script, path] : cases) {
    auto reply = run(script);
    EXPECT_EQ(reply.exit_code, 0) << reply.err;
    EXPECT_EQ(reply.out, path + "\r\n");
    EXPECT_EQ(reply.err, "");
  }
}

TEST(ResolveLiteralPath, FailsAsResolvePathDoesForAMissingOrEmptyPath) {
  auto missing = run("Write-Output (Resolve-Path -LiteralPath '/nonexistent/x').Path");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "Resolve-Path : Cannot find path '/nonexistent/x' because it does not exist.\r\n");

  auto empty = run("Write-Output (Resolve-Path -LiteralPath \"\").Path");
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_NE(empty.err.find("because it is an empty string"), std::string::npos);
}

TEST(ResolveLiteralPath, RefusesLoudlyAScriptOfAnotherForm) {
  for (std::string_view script : {
           "Write-Output (Resolve-Path -LiteralPath \"/tmp\").Path; Remove-Item x",
           "Write-Output (Resolve-Path -LiteralPath \"/tmp/$env:x\").Path",
           "Write-Output (Resolve-Path -LiteralPath /tmp).Path",
           "Get-Item (Resolve-Path -LiteralPath '/tmp').Path",
       }) {
    auto reply = run(script);
    EXPECT_EQ(reply.exit_code, 1) << script;
    EXPECT_EQ(reply.out, "") << script;
    EXPECT_TRUE(reply.err.starts_with("winsim powershell.exe: the script looks like resolve-literal-path"))
        << script << ": " << reply.err;
  }
}

}  // namespace
}  // namespace winsim::powershell
