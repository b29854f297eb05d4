#include "schtasks/schtasks_stand_in.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "state/scheduled_tasks.hpp"
#include "support/sim_machine.hpp"

namespace winsim::schtasks {
namespace {

using qn::test::ProcessResult;

std::string utf16(std::u16string_view text, bool bom = true) {
  std::string out = bom ? "\xFF\xFE" : "";
  for (char16_t unit : text) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

std::u16string task_xml(std::u16string_view command, std::u16string_view arguments) {
  return std::u16string(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Task version=\"1.2\" "
                        u"xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"><Actions Context=\"Author\">"
                        u"<Exec><Command>") +
         std::u16string(command) + u"</Command><Arguments>" + std::u16string(arguments) +
         u"</Arguments></Exec></Actions></Task>\n";
}

class SchtasksStandIn : public ::testing::Test {
 protected:
  ProcessResult schtasks(std::vector<std::string> args) {
    qn::test::ProcessRecipe recipe;
    recipe.argv = {(m_.root() / "Windows/System32/schtasks.exe").string()};
    recipe.argv.insert(recipe.argv.end(), args.begin(), args.end());
    recipe.env_set = m_.env();
    return qn::test::run_process(recipe);
  }
  ProcessResult create(const std::string& name, const std::string& bytes) {
    const auto file = m_.root() / "task.xml";
    qn::test::write_file(file, bytes);
    return schtasks({"/Create", "/TN", name, "/XML", file.string(), "/F"});
  }
  qn::test::SimMachine m_;
};

TEST_F(SchtasksStandIn, KeepsAWellFormedDefinitionAndAnswersQueryAndDelete) {
  const std::string bytes = utf16(task_xml(u"C:\\R&amp;D\\q.exe", u"--auto-update"));
  const auto created = create("My Task", bytes);
  EXPECT_EQ(created.exit_code, 0) << created.err;
  EXPECT_EQ(created.out, "SUCCESS: The scheduled task \"My Task\" has successfully been created.\r\n");
  auto stored = find_task(m_.root(), "my task");
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->definition, bytes);
  ASSERT_EQ((*stored)->actions.size(), 1u);
  EXPECT_EQ((*stored)->actions[0].command, "C:\\R&D\\q.exe");
  EXPECT_EQ(schtasks({"/Query", "/TN", "My Task"}).exit_code, 0);
  EXPECT_EQ(schtasks({"/Delete", "/TN", "My Task", "/F"}).exit_code, 0);
  const auto gone = schtasks({"/Query", "/TN", "My Task"});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_EQ(gone.err, "ERROR: The system cannot find the file specified.\r\n");
  EXPECT_EQ(schtasks({"/Delete", "/TN", "My Task", "/F"}).exit_code, 1);
}

TEST_F(SchtasksStandIn, RefusesWhatTaskSchedulerRefuses) {
  const std::u16string good = task_xml(u"C:\\q.exe", u"");
  std::u16string lone_surrogate = good;
  lone_surrogate.insert(lone_surrogate.find(u"q.exe"), 1, char16_t(0xD800));
  const std::pair<const char*, std::string> cases[] = {
      {"no byte-order mark", utf16(good, false)},
      {"UTF-8 text", "\xFF\xFE<Task/>"},
      {"a lone surrogate", utf16(lone_surrogate)},
      {"not well-formed", utf16(u"<Task><Actions>")},
      {"no action", utf16(u"<Task version=\"1.2\"/>")},
  };
  for (const auto& [why, bytes] : cases) {
    const auto refused = create("T", bytes);
    EXPECT_EQ(refused.exit_code, 1) << why;
    EXPECT_TRUE(refused.err.starts_with("ERROR: ")) << why << ": " << refused.err;
    EXPECT_TRUE(refused.out.empty()) << why;
  }
  auto stored = find_task(m_.root(), "T");
  ASSERT_TRUE(stored);
  EXPECT_FALSE(*stored);
}

TEST_F(SchtasksStandIn, AnArmedFaultFailsTheCallOnTheChosenStream) {
  m_.winsim({"fail", "schtasks-query", "1", "ERROR: Access is denied.", "stdout"});
  create("T", utf16(task_xml(u"C:\\q.exe", u"")));
  const auto failed = schtasks({"/Query", "/TN", "T"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.out, "ERROR: Access is denied.\r\n");
  EXPECT_TRUE(failed.err.empty());
  EXPECT_EQ(schtasks({"/Query", "/TN", "T"}).exit_code, 0);
  EXPECT_EQ(schtasks({"/Run", "/TN", "T"}).exit_code, 1);
}

TEST_F(SchtasksStandIn, RunTaskStartsTheCommandAsTheUserInSystem32) {
  create("Echo", utf16(task_xml(u"/bin/sh", u"-c &quot;pwd; echo $QNSIM_ROOT; echo $0&quot; second")));
  qn::test::ProcessRecipe recipe;
  recipe.argv = {QN_WINSIM_EXE, "--root", m_.root().string(), "run-task", "echo"};
  recipe.limit = std::chrono::milliseconds(10000);
  const auto run = qn::test::run_process(recipe);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, (m_.root() / "Windows/System32").string() + "\n" + m_.root().string() + "\nsecond\n");
  qn::test::ProcessRecipe missing = recipe;
  missing.argv.back() = "Nothing";
  const auto refused = qn::test::run_process(missing);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("no task named"), std::string::npos);
}

}  // namespace
}  // namespace winsim::schtasks
