#include "startup/command_line.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn {
namespace {

using Args = std::vector<std::string>;

struct PrescanCase {
  Args args;
  PrescanResult expected;
};

TEST(Prescan, DecidesTheKindOfRunCaseByCase) {
  const std::vector<PrescanCase> cases = {
      {{}, GraphicalStart{}},
      {{"--check", "--version"}, PrintVersion{}},
      {{"--version", "--check"}, PrintVersion{}},
      {{"-V"}, PrintVersion{}},
      {{"--help", "--diagnose"}, PrintHelp{}},
      {{"-h"}, PrintHelp{}},
      {{"--diagnose", "--help"}, CliCommand{Diagnose{}}},
      {{"--silent", "--diagnose"}, CliCommand{Diagnose{}}},
      {{"--check", "--download-only", "--silent"}, CliCommand{Check{false}}},
      {{"--export-offline", "-s"}, CliCommand{DownloadOnly{}}},
      {{"--download-only"}, CliCommand{DownloadOnly{}}},
      {{"--silent"}, CliCommand{SilentInstall{false}}},
      {{"-s"}, CliCommand{SilentInstall{false}}},
      {{"--silent", "--force-close"}, CliCommand{SilentInstall{true}}},
      {{"--force-close", "--install", "-s"}, CliCommand{SilentInstall{true}}},
      {{"--json", "--check"}, CliCommand{Check{true}}},
      {{"--json"}, CliCommand{MissingCommand{}}},
      {{"--force-close"}, CliCommand{MissingCommand{}}},
      {{"--install"}, CliCommand{MissingCommand{}}},
      {{"--scope=user"}, CliCommand{MissingCommand{}}},
      {{"--arch"}, CliCommand{MissingCommand{}}},
      {{"--log-file=out.log"}, CliCommand{MissingCommand{}}},
      {{"--no-update-check"}, GraphicalStart{}},
      {{"--pkg-dir=/tmp/pkgs"}, GraphicalStart{}},
      {{"--local-msix=/tmp/a.msix"}, GraphicalStart{}},
      {{"--resume=install"}, GraphicalStart{}},
      {{"--check=1"}, GraphicalStart{}},
      {{"--json=yes"}, GraphicalStart{}},
      {{"-x"}, GraphicalStart{}},
      {{"--VERSION"}, GraphicalStart{}},
      {{"--installer"}, GraphicalStart{}},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(prescan_args(c.args), c.expected) << "args: " << joined;
  }
}

TEST(CliCommandText, WritesTheVariantAndItsField) {
  EXPECT_EQ(cli_command_text(Check{true}), "Check { json: true }");
  EXPECT_EQ(cli_command_text(SilentInstall{false}), "SilentInstall { force_close: false }");
  EXPECT_EQ(cli_command_text(DownloadOnly{}), "DownloadOnly");
  EXPECT_EQ(cli_command_text(MissingCommand{}), "MissingCommand");
  EXPECT_EQ(optional_cli_command_text(std::nullopt), "None");
  EXPECT_EQ(optional_cli_command_text(CliCommand{SilentInstall{true}}), "Some(SilentInstall { force_close: true })");
}

TEST(StartupOptions, LastOccurrenceWinsAndEmptyValuesAreIgnoredExceptResume) {
  const auto options = collect_startup_options(
      {"--pkg-dir=/a", "--pkg-dir=", "--resume=install", "--resume=", "--data-dir=/d1", "--data-dir=/d2",
       "--local-msix=", "--auto-update"});
  EXPECT_EQ(options.pkg_dir, "/a");
  EXPECT_EQ(options.resume, "");
  EXPECT_EQ(options.data_dir, "/d2");
  EXPECT_EQ(options.local_msix, std::nullopt);
  EXPECT_TRUE(options.auto_update);

  const auto none = collect_startup_options({"--check", "--auto-update=1", "--resume"});
  EXPECT_FALSE(none.auto_update);
  EXPECT_EQ(none.resume, std::nullopt);
}

}  // namespace
}  // namespace qn
