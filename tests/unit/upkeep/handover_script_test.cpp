/*
 * Pins down the embedded PowerShell script that replaces the installer, the command that launches
 * it, and the event by which a new installer reports that it is ready. The script is checked as
 * text and never run here. Its data travels in environment variables, and the event's name is
 * built from a token that arrives the same way. The last test connects both ends through a
 * simulated machine.
 */
#include "upkeep/handover_script.hpp"

#include <stdlib.h>

#include <algorithm>
#include <regex>

#include <gtest/gtest.h>

#include "platform/named_events.hpp"
#include "support/sim_machine.hpp"
#include "upkeep/ready_event.hpp"
#include "upkeep/update_script_cmd.hpp"

namespace qn::upkeep {
namespace {

using namespace std::chrono_literals;

// Splits at newlines and keeps empty lines. Since start may equal the size, text ending in a
// newline yields a final empty line: "a", newline gives "a" and "". The check of the last line
// therefore also demands that the script has no newline at its end.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST(HandoverScript, FirstAndLastLinesAndItsSixFunctions) {
  const std::string_view script = handover_script();
  const auto lines = lines_of(script);
  EXPECT_EQ(lines.front(),
            "# Embedded at build time. The caller invokes Invoke-PortableUpdate after loading these functions.");
  EXPECT_EQ(lines.back(), "Invoke-PortableUpdate");
  std::vector<std::string> functions;
  // Matches at the start of a line only, so an indented function would not be listed. The order
  // found is compared as well.
  const std::regex definition(R"(^function ([A-Za-z-]+))");
  for (const auto& line : lines) {
    std::smatch found;
    if (std::regex_search(line, found, definition)) functions.push_back(found[1]);
  }
  EXPECT_EQ(functions, (std::vector<std::string>{"Assert-Signed", "Assert-FileDigest", "Assert-Update",
                                                 "Start-UpdatedInstaller", "Install-Replacement",
                                                 "Invoke-PortableUpdate"}));
  EXPECT_NE(script.find(k_handover_script_marker), std::string_view::npos);
}

TEST(HandoverScript, ThrowsTheMessagesOfItsTable) {
  const std::string_view script = handover_script();
  for (const char* message :
       {"'Invalid signature'", "'Hash mismatch'", "'Signer mismatch'", "'Product mismatch'", "'Version mismatch'",
        "'Installer is still running'", "'Backup already exists'", "'Installer exited before the UI was ready'",
        "'Startup unconfirmed. Backup retained.'"}) {
    // The quotes belong to the search text, so the message must match to its end and must follow a
    // throw directly.
    EXPECT_NE(script.find(std::string("throw ") + message), std::string_view::npos) << message;
  }
  // The waits and the event's name are the script's own constants.
  for (const char* piece : {"WaitForExit(30000)", "WaitOne(200)", "TotalSeconds -ge 45", "'Local\\Quillon-Installer-'",
                            "ToString('N')", "[IO.File]::Replace($New, $Old, $backup)",
                            "[IO.File]::Replace($backup, $Old, $New)", "'--update-rolled-back'",
                            "$ErrorActionPreference = 'Stop'"}) {
    // These are literal pieces of the script, so changing a timeout, the event prefix or the order
    // of the replace arguments has to be repeated here.
    EXPECT_NE(script.find(piece), std::string_view::npos) << piece;
  }
}

TEST(HandoverScript, DataReachTheScriptOnlyThroughTheEnvironment) {
  const platform::ProcessLaunch launch =
      build_update_script_cmd(std::string(64, 'a'), "/opt/q/quillon-installer.exe", "1.9.2", handover_script());
  // The script is passed unchanged as the last argument, with nothing spliced into it.
  EXPECT_EQ(launch.args, (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command",
                                                   std::string(handover_script())}));
  // Inherited values of these variables are dropped, so the child does not act on ones left over
  // from the calling process.
  EXPECT_EQ(launch.env_remove,
            (std::vector<std::string>{"PSModulePath", "QN_UPDATE_APPLY", "QN_UPDATE_NEW", "QN_INSTALLER_READY"}));
  EXPECT_EQ(launch.env_set, (std::vector<std::pair<std::string, std::string>>{
                                {"QN_UPDATE_ORIGINAL_HASH", std::string(64, 'a')},
                                {"QN_UPDATE_OLD", "/opt/q/quillon-installer.exe"},
                                {"QN_UPDATE_VERSION", "1.9.2"}}));
  // Because the version appears nowhere in the script text, values need no quoting for PowerShell
  // and cannot be taken as code.
  EXPECT_EQ(handover_script().find("1.9.2"), std::string_view::npos);
}

TEST(ReadyEvent, OnlyThirtyTwoHexDigitsNameAnEvent) {
  const std::string token = "0123456789abcdefABCDEF0123456789";
  EXPECT_EQ(ready_event_name(token), "Local\\Quillon-Installer-" + token);
  // The bad tokens are one digit short, one too long, of the right length with a g, empty, and 32
  // spaces. Length and digits are thus tested separately.
  for (const std::string& bad : {token.substr(1), token + "0", token.substr(1) + "g", std::string(), std::string(32, ' ')}) {
    EXPECT_EQ(ready_event_name(bad), std::nullopt) << bad;
  }
}

TEST(ReadyEvent, TheTokenInTheEnvironmentSetsTheWaitingEvent) {
  test::SimMachine machine;
  machine.enter();
  const std::string token = "00112233445566778899aabbccddeeff";
  auto waiting = platform::create_named_event("Local\\Quillon-Installer-" + token);
  ASSERT_TRUE(waiting);

  ::setenv("QN_INSTALLER_READY", (token + "0").c_str(), 1);
  // The token now has 33 digits, so no event name can be formed and the waiting event stays unset.
  signal_ready_event();
  EXPECT_FALSE((*waiting)->wait_for(0ms)) << "a malformed token opens nothing";

  ::setenv("QN_INSTALLER_READY", token.c_str(), 1);
  signal_ready_event();
  // A wait of zero only polls, so this passes only if the event was set before signal_ready_event
  // returned.
  EXPECT_TRUE((*waiting)->wait_for(0ms));
  EXPECT_STREQ(::getenv("QN_INSTALLER_READY"), token.c_str()) << "the variable stays";
  ::unsetenv("QN_INSTALLER_READY");

  ::setenv("QN_INSTALLER_READY", "ffeeddccbbaa99887766554433221100", 1);
  signal_ready_event();  // no such event: ignored
  ::unsetenv("QN_INSTALLER_READY");
}

}  // namespace
}  // namespace qn::upkeep
