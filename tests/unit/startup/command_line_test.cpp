/*
 * Checks how a list of command-line arguments turns into one decision: print some text, run a
 * console command, or open the graphical start. It also checks how a command is written as text
 * and how option values are gathered from the same kind of list. The three parts are called
 * separately and share no state, so the tests can run in any order. The lists start with the first
 * real argument, not with a program name.
 */
#include "startup/command_line.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn {
namespace {

using Args = std::vector<std::string>;

// The expected result is compared as a whole, so a wrong field inside the right command also fails
// the row.
struct PrescanCase {
  Args args;
  startup::PrescanResult expected;
};

TEST(Prescan, DecidesTheKindOfRunCaseByCase) {
  // Rows pin precedence as well as spelling. Version beats check in either order, but between help
  // and diagnose the first one given wins. Check beats download-only, which beats silent.
  // Modifiers such as --json or --force-close count wherever they stand, and alone they give
  // MissingCommand instead of a window. Matching is exact: --check=1, --VERSION and --installer
  // all fall through to the graphical start.
  const std::vector<PrescanCase> cases = {
      {{}, startup::GraphicalStart{}},
      {{"--check", "--version"}, startup::PrintVersion{}},
      {{"--version", "--check"}, startup::PrintVersion{}},
      {{"-V"}, startup::PrintVersion{}},
      {{"--help", "--diagnose"}, startup::PrintHelp{}},
      {{"-h"}, startup::PrintHelp{}},
      {{"--diagnose", "--help"}, startup::CliCommand{startup::Diagnose{}}},
      {{"--silent", "--diagnose"}, startup::CliCommand{startup::Diagnose{}}},
      {{"--check", "--download-only", "--silent"}, startup::CliCommand{startup::Check{false}}},
      {{"--export-offline", "-s"}, startup::CliCommand{startup::DownloadOnly{}}},
      {{"--download-only"}, startup::CliCommand{startup::DownloadOnly{}}},
      {{"--silent"}, startup::CliCommand{startup::SilentInstall{false}}},
      {{"-s"}, startup::CliCommand{startup::SilentInstall{false}}},
      {{"--silent", "--force-close"}, startup::CliCommand{startup::SilentInstall{true}}},
      {{"--force-close", "--install", "-s"}, startup::CliCommand{startup::SilentInstall{true}}},
      {{"--json", "--check"}, startup::CliCommand{startup::Check{true}}},
      {{"--json"}, startup::CliCommand{startup::MissingCommand{}}},
      {{"--force-close"}, startup::CliCommand{startup::MissingCommand{}}},
      {{"--install"}, startup::CliCommand{startup::MissingCommand{}}},
      {{"--scope=user"}, startup::CliCommand{startup::MissingCommand{}}},
      {{"--arch"}, startup::CliCommand{startup::MissingCommand{}}},
      {{"--log-file=out.log"}, startup::CliCommand{startup::MissingCommand{}}},
      {{"--no-update-check"}, startup::GraphicalStart{}},
      {{"--pkg-dir=/tmp/pkgs"}, startup::GraphicalStart{}},
      {{"--local-msix=/tmp/a.msix"}, startup::GraphicalStart{}},
      {{"--resume=install"}, startup::GraphicalStart{}},
      {{"--check=1"}, startup::GraphicalStart{}},
      {{"--json=yes"}, startup::GraphicalStart{}},
      {{"-x"}, startup::GraphicalStart{}},
      {{"--VERSION"}, startup::GraphicalStart{}},
      {{"--installer"}, startup::GraphicalStart{}},
  };
  for (const auto& c : cases) {
    // Rows have no names, so a failure is identified by its arguments joined with spaces.
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(startup::prescan_args(c.args), c.expected) << "args: " << joined;
  }
}

TEST(CliCommandText, WritesTheVariantAndItsField) {
  EXPECT_EQ(startup::cli_command_text(startup::Check{true}), "Check { json: true }");
  EXPECT_EQ(startup::cli_command_text(startup::SilentInstall{false}), "SilentInstall { force_close: false }");
  EXPECT_EQ(startup::cli_command_text(startup::DownloadOnly{}), "DownloadOnly");
  EXPECT_EQ(startup::cli_command_text(startup::MissingCommand{}), "MissingCommand");
  // The optional form wraps the plain text in Some(...), so an absent command stays distinct from
  // MissingCommand.
  EXPECT_EQ(startup::optional_cli_command_text(std::nullopt), "None");
  EXPECT_EQ(startup::optional_cli_command_text(startup::CliCommand{startup::SilentInstall{true}}), "Some(SilentInstall { force_close: true })");
}

TEST(StartupOptions, LastOccurrenceWinsAndEmptyValuesAreIgnoredExceptResume) {
  // The empty --pkg-dir= leaves /a in place, while the empty --resume= replaces install. The later
  // --data-dir simply overwrites the earlier one.
  const auto options = startup::collect_startup_options(
      {"--pkg-dir=/a", "--pkg-dir=", "--resume=install", "--resume=", "--data-dir=/d1", "--data-dir=/d2",
       "--local-msix=", "--auto-update"});
  EXPECT_EQ(options.pkg_dir, "/a");
  EXPECT_EQ(options.resume, "");
  EXPECT_EQ(options.data_dir, "/d2");
  // An empty value given only once counts as not given at all.
  EXPECT_EQ(options.local_msix, std::nullopt);
  EXPECT_TRUE(options.auto_update);

  // Near misses set nothing: a switch with a value attached is not the switch, and --resume
  // without an equals sign carries no value.
  const auto none = startup::collect_startup_options({"--check", "--auto-update=1", "--resume"});
  EXPECT_FALSE(none.auto_update);
  EXPECT_EQ(none.resume, std::nullopt);
}

}  // namespace
}  // namespace qn
