#include "upkeep/update_task.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/saved_process_state.hpp"
#include "upkeep/auto_update_state.hpp"
#include "upkeep/task_definition.hpp"
#include "upkeep/task_name.hpp"
#include "unit/upkeep/upkeep_fixture.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::vector<std::string>>;

constexpr std::string_view k_sid = "S-1-5-21-1-2-3-1001";
const std::string k_name = "Quillon Installer AutoUpdate S-1-5-21-1-2-3-1001";
const std::string k_legacy = "Quillon Installer AutoUpdate";

class UpdateTask : public test::UpkeepFixture {
 protected:
  UpdateTask() { machine.set_fact("sid", std::string(k_sid)); }

  fs::path copy() const { return bin() / "quillon-installer.exe"; }
  fs::path xml_file() const { return bin() / "autoupdate-task.xml"; }

  // A task made straight through the stand-in, as another program would have left it.
  void plant_task(const std::string& name, const std::string& command) {
    fs::create_directories(bin());
    const fs::path file = machine.root() / "planted.xml";
    test::write_file(file, encode_utf16le_with_bom(task_definition_text("", escape_xml_text(command), 1)));
    test::ProcessRecipe recipe;
    recipe.argv = {(machine.root() / "Windows/System32/schtasks.exe").string(), "/Create", "/TN", name, "/XML",
                   file.string(), "/F"};
    recipe.env_set = machine.env();
    ASSERT_EQ(test::run_process(recipe).exit_code, 0);
  }
  bool has_task(const std::string& name) const {
    for (const auto& task : tasks()) {
      if (task["name"] == name) return true;
    }
    return false;
  }
  std::size_t sid_queries() const {
    std::size_t count = 0;
    for (const auto& entry : journal("powershell.exe")) count += entry["script_kind"] == "user-sid" ? 1 : 0;
    return count;
  }
};

TEST_F(UpdateTask, TheNameComesFromOneQueryAndOnlyASecurityIdentifierIsKept) {
  for (const char* bad : {"S-1-5-21-abc", "\"\"", "X-1-5-21"}) {
    machine.set_fact("sid", bad);
    auto refused = resolve_task_name();
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), (CmdError{"TASK_FAILED", "Cannot identify current Windows account", ""}));
  }
  EXPECT_EQ(sid_queries(), 3u);
  machine.set_fact("sid", std::string(k_sid));
  EXPECT_EQ(resolve_task_name().value(), k_name);
  machine.set_fact("sid", "S-1-5-21-9");
  EXPECT_EQ(resolve_task_name().value(), k_name);
  EXPECT_EQ(sid_queries(), 4u);
}

TEST_F(UpdateTask, CreateImportsTheDefinitionByTheFullPathAndRemovesTheFile) {
  fs::create_directories(bin());
  ASSERT_TRUE(create_update_task(app, copy(), 7));
  ASSERT_EQ(tasks().size(), 1u);
  const auto task = tasks()[0];
  EXPECT_EQ(task["name"], k_name);
  EXPECT_TRUE(task["definition_hex"].get<std::string>().starts_with("fffe3c00"));
  EXPECT_EQ(task["actions"][0]["command"], copy().string());
  EXPECT_EQ(task["actions"][0]["arguments"], "--auto-update");
  EXPECT_FALSE(fs::exists(xml_file()));
  EXPECT_EQ(schtasks_calls(), (Calls{{"/Create", "/TN", k_name, "/XML", xml_file().string(), "/F"},
                                     {"/Query", "/TN", k_legacy}}));
  EXPECT_EQ(journal("schtasks.exe")[0]["path"], (machine.root() / "Windows/System32/schtasks.exe").string());
  EXPECT_TRUE(query_update_task());
}

TEST_F(UpdateTask, ARefusedCreateGivesTheToolsWordsAndSkipsTheLegacyStep) {
  fs::create_directories(bin());
  machine.winsim({"fail", "schtasks-create", "1", "ERROR: The task image is corrupt.", "stdout"});
  auto refused = create_update_task(app, copy(), 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (CmdError{"TASK_FAILED", "Failed to create scheduled task", "ERROR: The task image is corrupt."}));
  EXPECT_FALSE(fs::exists(xml_file()));
  EXPECT_EQ(schtasks_calls().size(), 1u);
}

TEST_F(UpdateTask, WithoutTheToolTheDefinitionFileStaysAndNoBareNameIsTried) {
  fs::create_directories(bin());
  test::SavedProcessState saved({"PATH"});
  ::setenv("PATH", (machine.root() / "ProgramData").c_str(), 1);
  // A planted schtasks.exe in the working folder (a portable copy runs from Downloads) must
  // never be started.
  fs::copy_file(machine.root() / "Windows/System32/schtasks.exe", downloads() / "schtasks.exe");
  fs::current_path(downloads());
  fs::remove(machine.root() / "Windows/System32/schtasks.exe");
  auto refused = create_update_task(app, copy(), 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "TASK_FAILED");
  EXPECT_EQ(refused.error().message, "Unable to invoke Windows Task Scheduler");
  EXPECT_FALSE(refused.error().hint.empty());
  EXPECT_TRUE(fs::exists(xml_file()));
  EXPECT_TRUE(journal("schtasks.exe").empty());
}

TEST_F(UpdateTask, TheDefinitionCannotBeWrittenWithoutTheBinFolder) {
  auto refused = create_update_task(app, copy(), 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "IO_ERROR");
  EXPECT_EQ(refused.error().message, "Unable to write scheduled task XML");
  EXPECT_TRUE(schtasks_calls().empty());
}

TEST_F(UpdateTask, DeleteWithoutATaskRunsNoDeleteButStillTheLegacyStep) {
  ASSERT_TRUE(delete_update_task());
  EXPECT_EQ(schtasks_calls(), (Calls{{"/Query", "/TN", k_name}, {"/Query", "/TN", k_legacy}}));
}

TEST_F(UpdateTask, ARefusedDeleteGivesTheToolsWordsAndSkipsTheLegacyStep) {
  plant_task(k_name, copy().string());
  machine.winsim({"fail", "schtasks-delete", "1", "ERROR: Access is denied."});
  auto refused = delete_update_task();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (CmdError{"TASK_FAILED", "Could not delete scheduled task", "ERROR: Access is denied."}));
  EXPECT_EQ(schtasks_calls().back(), (std::vector<std::string>{"/Delete", "/TN", k_name, "/F"}));
  ASSERT_TRUE(delete_update_task());
  EXPECT_FALSE(has_task(k_name));
  EXPECT_FALSE(query_update_task());
}

TEST_F(UpdateTask, TheLegacyTaskGoesOnlyWhenItRunsTheDefaultCopy) {
  const std::string default_copy =
      (machine.local_app_data()).string() + "\\org.vemnu.quillon-installer\\bin\\quillon-installer.exe";
  plant_task(k_legacy, "C:\\Tools\\other.exe");
  remove_legacy_task();
  EXPECT_TRUE(has_task(k_legacy));
  plant_task(k_legacy, default_copy);
  remove_legacy_task();
  EXPECT_FALSE(has_task(k_legacy));
  const auto scripts = journal("powershell.exe");
  ASSERT_FALSE(scripts.empty());
  EXPECT_EQ(scripts.back()["script"], legacy_task_removal_script());
  EXPECT_EQ(scripts.back()["script_kind"], "remove-legacy-task");
}

TEST_F(UpdateTask, TheStateReadsTheModeAndIntervalByTheirRules) {
  struct Case {
    const char* settings;
    AutoUpdateState state;
  };
  plant_task(k_name, copy().string());
  const Case cases[] = {
      {R"({"auto_update":"Auto","interval":7})", {"off", false, 7}},
      {R"({"auto_update":"notify","interval":3.0})", {"notify", true, 1}},
      {R"({"auto_update":"auto","interval":"3"})", {"auto", true, 1}},
      {R"({"auto_update":"auto","interval":3})", {"auto", true, 3}},
      {R"({"interval":-7})", {"off", false, 1}},
  };
  for (const auto& c : cases) {
    write_settings(c.settings);
    const auto before = schtasks_calls().size();
    const AutoUpdateState state = read_auto_update_state(app);
    EXPECT_EQ(serialize_auto_update_state(state), serialize_auto_update_state(c.state)) << c.settings;
    EXPECT_EQ(schtasks_calls().size() == before, c.state.mode == "off") << c.settings;
  }
  EXPECT_EQ(serialize_auto_update_state({"notify", true, 7}), R"({"mode":"notify","task_ok":true,"days":7})");
}

}  // namespace
}  // namespace qn::upkeep
