#include "powershell/start_elevated_script.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_machine.hpp"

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

TEST_F(StartElevatedScript, AnAcceptedPromptStartsTheProgram) {
  auto reply = run(script("'/bin/true'", "'\"x\"'"));
  EXPECT_EQ(reply.exit_code, 0);
  EXPECT_EQ(last_entry()["started"], true);
  EXPECT_EQ(last_entry()["env"], (nlohmann::json{{"QNSIM_ELEVATED", "1"}}));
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
