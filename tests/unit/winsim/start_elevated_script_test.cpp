#include "powershell/start_elevated_script.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"

namespace winsim::powershell {
namespace {

std::string script(const std::string& program, const std::string& line) {
  return "try { Start-Process -FilePath " + program + " -ArgumentList " + line +
         " -Verb RunAs -ErrorAction Stop; exit 0 } catch { exit 1223 }";
}

class StartElevatedScript : public ::testing::Test {
 protected:
  void SetUp() override { m_.enter(); }
  ScriptReply run(const std::string& text) { return start_elevated(ScriptCall{m_.root(), text}); }
  nlohmann::json last_entry() const {
    std::istringstream lines(qn::test::read_file(m_.root() / "journal.jsonl"));
    std::string line, last;
    while (std::getline(lines, line)) last = line;
    return nlohmann::json::parse(last);
  }
  qn::test::SimMachine m_;
  qn::test::TempDir dir_;
};

TEST_F(StartElevatedScript, ADeclinedPromptExitsWith1223AndPrintsNothing) {
  m_.set_fact("uac_consent", "decline");
  auto reply = run(script("'/bin/true'", "'\"--resume=install\"'"));
  EXPECT_EQ(reply.exit_code, 1223);
  EXPECT_EQ(reply.out, "");
  EXPECT_EQ(reply.err, "") << "the script's catch block swallows the refusal";
  const auto entry = last_entry();
  EXPECT_EQ(entry["program"], "uac-elevate");
  EXPECT_EQ(entry["file_path"], "/bin/true");
  EXPECT_EQ(entry["argv"], nlohmann::json({"--resume=install"}));
  EXPECT_EQ(entry["consent"], "decline");
  EXPECT_EQ(entry["started"], false);
}

TEST_F(StartElevatedScript, AnEmptyArgumentListFailsBeforeAnyPrompt) {
  auto reply = run(script("'/bin/true'", "''"));
  EXPECT_EQ(reply.exit_code, 1223);
  EXPECT_EQ(last_entry()["started"], false);
  EXPECT_NE(last_entry()["error"].get<std::string>().find("Cannot validate argument on parameter 'ArgumentList'"),
            std::string::npos);
}

// Reads the lines a started program wrote: its environment, then its working folder.
std::optional<std::vector<std::string>> wait_for_lines(const std::filesystem::path& file) {
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(file)) {
      std::vector<std::string> lines;
      std::istringstream in(qn::test::read_file(file));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

TEST_F(StartElevatedScript, AnAcceptedPromptStartsTheProgramWithTheMachinesEnvironmentInSystem32) {
  const auto recorder = dir_.path() / "recorder";
  {
    std::ofstream out(recorder);
    out << "#!/bin/sh\nenv > \"$1.tmp\" && pwd >> \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n";
  }
  std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  const auto output = dir_.path() / "seen";
  m_.winsim({"put", "environment.json", "/QNSIM_SHELL_TRACE", "\"trace.jsonl\""});
  // What only the asker has must not reach the elevated copy.
  ::setenv("QNSIM_ASKER_ONLY", "x", 1);
  ::setenv("LOCALAPPDATA", "/the/askers/own", 1);
  auto reply = run(script("'" + recorder.string() + "'", "'\"" + output.string() + "\"'"));
  ::unsetenv("QNSIM_ASKER_ONLY");
  EXPECT_EQ(reply.exit_code, 0);
  EXPECT_EQ(last_entry()["started"], true);

  const auto lines = wait_for_lines(output);
  ASSERT_TRUE(lines) << "the elevated program never ran";
  ASSERT_FALSE(lines->empty());
  const std::string root = m_.root().string();
  const std::string profile = root + "/Users/user";
  EXPECT_EQ(lines->back(), std::filesystem::canonical(m_.root() / "Windows" / "System32").string());
  const std::set<std::string> environment(lines->begin(), lines->end() - 1);
  for (const std::string& wanted : std::vector<std::string>{
           "QNSIM_ELEVATED=1", "QNSIM_ROOT=" + root, "QNSIM_USER=user", "SystemRoot=" + root + "/Windows",
        "USERPROFILE=" + profile, "HOME=" + profile, "LOCALAPPDATA=" + profile + "/AppData/Local",
        "APPDATA=" + profile + "/AppData/Roaming", "TEMP=" + profile + "/AppData/Local/Temp",
        "QNSIM_SHELL_TRACE=trace.jsonl"}) {
    EXPECT_TRUE(environment.contains(wanted)) << wanted;
  }
  EXPECT_TRUE(std::ranges::any_of(environment, [&](const std::string& entry) {
    return entry.starts_with("PATH=" + root + "/Windows/System32:");
  })) << "the machine's PATH";
  for (const auto& entry : environment) EXPECT_FALSE(entry.starts_with("QNSIM_ASKER_ONLY=")) << entry;
  EXPECT_EQ(last_entry()["env"]["LOCALAPPDATA"], profile + "/AppData/Local");
  EXPECT_EQ(last_entry()["cwd"], (m_.root() / "Windows" / "System32").string());
}

TEST_F(StartElevatedScript, TheElevatedCopyRunsAsTheAskingUser) {
  ::setenv("QNSIM_USER", "ann", 1);
  auto reply = run(script("'/bin/true'", "'\"x\"'"));
  EXPECT_EQ(reply.exit_code, 0);
  EXPECT_EQ(last_entry()["env"]["QNSIM_USER"], "ann");
  EXPECT_EQ(last_entry()["env"]["USERPROFILE"], (m_.root() / "Users" / "ann").string());
  ::unsetenv("QNSIM_USER");
}

TEST_F(StartElevatedScript, RefusesAnotherFormOrAnUnknownConsent) {
  for (const std::string& text : {std::string("try { Start-Process -FilePath '/bin/true' -ArgumentList 'x' -Verb RunAs ; exit 0 } catch { exit 1223 }"),
                                  script("'/bin/true'", "$args"),
                                  script("'/bin/true'", "'x'") + "\n", std::string("Start-Process -FilePath 'a' -Verb RunAs ")}) {
    auto reply = run(text);
    EXPECT_EQ(reply.exit_code, 1);
    EXPECT_NE(reply.err.find("looks like start-elevated"), std::string::npos) << text;
  }
  m_.set_fact("uac_consent", "maybe");
  auto reply = run(script("'/bin/true'", "'x'"));
  EXPECT_EQ(reply.exit_code, 1);
  EXPECT_NE(reply.err.find("uac_consent"), std::string::npos);
}

}  // namespace
}  // namespace winsim::powershell
