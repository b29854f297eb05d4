/*
 * Checks the command line rules of the headless mode with plain values and no shared state.
 * check_cli_args gets a ready-made command beside the raw arguments and answers with an install
 * scope or a BAD_ARGS error. The big table also fixes which problem is reported when one command
 * line breaks several rules. The lookup helpers and the scope words have small tests of their own.
 */
#include "cmds/headless/args.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn::cmds {
namespace {

using Args = std::vector<std::string>;

// The command is handed over separately from the arguments, so each row has to keep the two in
// step by itself.
struct ArgsCase {
  startup::CliCommand command;
  Args args;
  std::string hint;  // empty: accepted
  // Compared on accepted rows only. A row that leaves it out expects the default scope.
  install::InstallScope scope = install::InstallScope::default_scope;
};

// Rows that break two rules show the order of the checks. For example "-s" with two log files and
// two bad scopes answers "Duplicate option", and "--download-only --scope=all" answers with the
// scope values, not with "requires --silent". Without a command even the unknown "--bogus" is not
// reported.
TEST(CliArgs, OptionSetAndCombinationRulesReportTheFirstProblem) {
  const std::vector<ArgsCase> cases = {
      {startup::MissingCommand{}, {"--install"}, "Specify a command. Use --install with --silent"},
      {startup::MissingCommand{}, {"--json", "--bogus"}, "Specify a command. Use --install with --silent"},
      {startup::SilentInstall{}, {"-s"}, ""},
      {startup::SilentInstall{true}, {"--install", "--silent", "--force-close", "--json", "--no-update-check"}, ""},
      {startup::Check{}, {"--check", "--silent"}, ""},
      {startup::Check{}, {"--check", "--download-only"}, "See --help for accepted options"},
      {startup::Check{}, {"--check", "--resume=install"}, "See --help for accepted options"},
      {startup::Check{}, {"--check", "--json=1"}, "See --help for accepted options"},
      {startup::Diagnose{}, {"--diagnose", "--force-close"}, "See --help for accepted options"},
      // An empty value fails the option set before the rule of --arch is looked at.
      {startup::Check{}, {"--check", "--arch="}, "See --help for accepted options"},
      {startup::DownloadOnly{}, {"--download-only", "--arch=x64", "--export-offline", "--pkg-dir=D:\\cache"}, ""},
      {startup::DownloadOnly{}, {"--download-only", "--arch=x64", "--arch=arm64"}, "Duplicate option"},
      // Duplicates are found before the scope's value is read.
      {startup::SilentInstall{}, {"-s", "--log-file=a.log", "--log-file=b.log", "--scope=x", "--scope=y"}, "Duplicate option"},
      {startup::SilentInstall{}, {"-s", "--data-dir=a", "--data-dir=b"}, "Duplicate option"},
      {startup::SilentInstall{}, {"-s", "--scope=User"}, "--scope=user|machine"},
      {startup::SilentInstall{}, {"-s", "--scope=machine"}, "", install::InstallScope::machine},
      {startup::SilentInstall{}, {"-s", "--scope=user", "--local-msix=C:\\q.msix"}, "", install::InstallScope::user},
      {startup::SilentInstall{}, {"--silent", "--arch=x64"}, "--arch requires --download-only or --export-offline"},
      {startup::DownloadOnly{}, {"--download-only", "--scope=machine"}, "--scope requires --silent"},
      // The scope value is checked before the rules that combine it.
      {startup::DownloadOnly{}, {"--download-only", "--scope=all"}, "--scope=user|machine"},
      {startup::Check{}, {"--check", "--local-msix=q.msix"}, "--local-msix requires --silent"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& arg : c.args) joined += arg + " ";
    auto checked = check_cli_args(c.command, c.args);
    if (c.hint.empty()) {
      // The streamed text is evaluated only on failure, so error() is not read from an accepted
      // result.
      ASSERT_TRUE(checked) << joined << checked.error().hint;
      EXPECT_EQ(*checked, c.scope) << joined;
    } else {
      ASSERT_FALSE(checked) << joined;
      // The parentheses keep the commas inside the braces from splitting the macro arguments.
      EXPECT_EQ(checked.error(), (CmdError{"BAD_ARGS", "Invalid arguments", c.hint})) << joined;
    }
  }
}

// The lookups do not validate: two --arch values give the first one here, while check_cli_args
// refuses them as duplicates.
TEST(CliArgs, LookupsTakeExactFlagsAndTheFirstArch) {
  const Args args = {"--JSON", "--arch=aarch64", "--arch=x64", "--export-offline"};
  EXPECT_FALSE(has_arg(args, "--json"));
  EXPECT_TRUE(has_arg(args, "--export-offline"));
  EXPECT_EQ(find_arch_arg(args), "aarch64");
  // "--arch" without "=" counts as absent, whereas "--arch=" is present with an empty value.
  // Callers can tell the two apart.
  EXPECT_EQ(find_arch_arg({"--arch"}), std::nullopt);
  EXPECT_EQ(find_arch_arg({"--arch="}), "");
}

// The same three words stand after "scope=" in the install results expected by
// silent_install_test.cpp.
TEST(CliArgs, ScopeTexts) {
  EXPECT_EQ(install_scope_text(install::InstallScope::default_scope), "default");
  EXPECT_EQ(install_scope_text(install::InstallScope::user), "user");
  EXPECT_EQ(install_scope_text(install::InstallScope::machine), "machine");
}

}  // namespace
}  // namespace qn::cmds
