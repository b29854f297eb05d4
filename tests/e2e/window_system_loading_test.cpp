// Which libraries the real executable maps: a run without a window never loads the window
// system, which only the shell's own module brings in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/sim_machine.hpp"

namespace qn {
namespace {

struct HeadlessCase {
  const char* name;
  std::vector<std::string> args;
  bool trace_shell = false;  // the headless stand-in of a window
};

class WindowSystemLoadingTest : public ::testing::TestWithParam<HeadlessCase> {
 protected:
  WindowSystemLoadingTest() { machine_.enter(); }
  test::SimMachine machine_;
};

// The dynamic loader names every object it starts (`calling init: PATH`) on standard error.
std::vector<std::string> started_objects(const std::string& loader_output) {
  std::vector<std::string> objects;
  const std::string marker = "calling init: ";
  for (std::size_t at = loader_output.find(marker); at != std::string::npos; at = loader_output.find(marker, at)) {
    at += marker.size();
    objects.push_back(loader_output.substr(at, loader_output.find('\n', at) - at));
  }
  return objects;
}

TEST_P(WindowSystemLoadingTest, AHeadlessRunStartsNoWindowSystemLibrary) {
  const HeadlessCase& c = GetParam();
  test::ProcessRecipe recipe;
  recipe.argv = {QN_INSTALLER_EXE};
  recipe.argv.insert(recipe.argv.end(), c.args.begin(), c.args.end());
  recipe.env_set = machine_.env();
  recipe.env_set["LD_DEBUG"] = "libs";
  if (c.trace_shell) {
    recipe.env_set["QNSIM_SHELL_TRACE"] = (machine_.root().parent_path() / "trace.jsonl").string();
    recipe.env_set["QNSIM_SHELL_CLOSE_AFTER_MS"] = "50";
  }
  recipe.env_unset = {"QNSIM_ELEVATED"};
  const auto result = test::run_process(recipe);
  ASSERT_NE(result.exit_code, -1);

  const auto objects = started_objects(result.err);
  // The loader spoke: the C library is among what it started.
  ASSERT_TRUE(std::ranges::any_of(objects, [](const std::string& o) { return o.find("libc.so") != std::string::npos; }))
      << result.err.substr(0, 2000);
  for (const auto& object : objects) {
    for (const char* window_system : {"libgtk-3", "libgdk-3", "libwebkit2gtk", "libjavascriptcoregtk", "quillon-installer-gtk"}) {
      EXPECT_EQ(object.find(window_system), std::string::npos) << c.name << " started " << object;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WindowSystemLoadingTest,
    ::testing::Values(HeadlessCase{"version", {"--version"}}, HeadlessCase{"help", {"--help"}},
                      HeadlessCase{"check", {"--check"}}, HeadlessCase{"trace_window", {}, true}),
    [](const ::testing::TestParamInfo<HeadlessCase>& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace qn
