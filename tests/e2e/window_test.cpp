// The real executable's window under an X server of the test's own (tests/support/with_xvfb.sh),
// looked at from outside as a user's desktop would: window properties and a screenshot.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <regex>
#include <thread>

#include "support/process.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"

namespace qn {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

test::ProcessResult tool(std::vector<std::string> argv) {
  test::ProcessRecipe recipe;
  recipe.argv = std::move(argv);
  recipe.limit = 20s;
  return test::run_process(recipe);
}

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    if (std::getenv("DISPLAY") == nullptr) ADD_FAILURE() << "run under tests/support/with_xvfb.sh";
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
  }

  test::ProcessRecipe installer() const {
    test::ProcessRecipe recipe;
    recipe.argv = {QN_INSTALLER_EXE};
    recipe.env_set = machine_.env();
    // Caches and the web view's own files stay in the test's folder.
    recipe.env_set["HOME"] = (dir_ / "home").string();
    recipe.env_set["XDG_RUNTIME_DIR"] = (dir_ / "runtime").string();
    recipe.env_unset = {"QNSIM_SHELL_TRACE", "QNSIM_SHELL_CLOSE_AFTER_MS", "QNSIM_ELEVATED"};
    return recipe;
  }

  std::string log_text() const {
    return test::read_file(machine_.local_app_data() / "org.vemnu.quillon-installer" / "installer.log");
  }

  bool wait_for_log(std::string_view line, std::chrono::seconds limit) const {
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
      if (log_text().find(line) != std::string::npos) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // The installer's visible top-level window.
  std::string find_window(int pid) const {
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto found = tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
      if (found.exit_code == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
      std::this_thread::sleep_for(100ms);
    }
    return "";
  }

  // Takes screenshots of the window until one shows more than a plain background.
  std::size_t colours_of_painted_window(const std::string& window) const {
    const std::string shot = (dir_ / "window.png").string();
    std::size_t colours = 0;
    for (int attempt = 0; attempt < 60 && colours < 64; ++attempt) {
      if (tool({"/usr/bin/import", "-window", window, shot}).exit_code == 0) {
        auto counted = tool({"/usr/bin/convert", shot, "-format", "%k", "info:"});
        colours = counted.exit_code == 0 ? std::stoul("0" + counted.out) : 0;
      }
      if (colours < 64) std::this_thread::sleep_for(250ms);
    }
    return colours;
  }

  test::SimMachine machine_;
  test::TempDir dir_;
};

TEST_F(WindowTest, AGraphicalStartShowsTheStyledPageInAWindowOfItsOwnSize) {
  test::BackgroundProcess app(installer());
  ASSERT_TRUE(wait_for_log("[ui] ready styled=true", 60s)) << log_text();
  const std::string window = find_window(app.pid());
  ASSERT_FALSE(window.empty());

  const auto properties = tool({"/usr/bin/xprop", "-id", window});
  EXPECT_NE(properties.out.find("program specified minimum size: 720 by 540"), std::string::npos) << properties.out;
  const auto info = tool({"/usr/bin/xwininfo", "-id", window});
  EXPECT_NE(info.out.find("Width: 940"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Height: 620"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Map State: IsViewable"), std::string::npos) << info.out;
  // Centred on the 1280 by 800 screen.
  EXPECT_NE(info.out.find("Absolute upper-left X:  170"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Absolute upper-left Y:  90"), std::string::npos) << info.out;
  EXPECT_EQ(tool({"/usr/bin/xdotool", "getwindowname", window}).out, "Quillon 安装助手\n");

  EXPECT_GE(colours_of_painted_window(window), 64u) << "the page never painted";
}

TEST_F(WindowTest, TheTitleFollowsTheSavedLanguage) {
  const fs::path data = machine_.local_app_data() / "org.vemnu.quillon-installer";
  fs::create_directories(data);
  test::write_file(data / "settings.json", R"({"language": "en"})");
  test::BackgroundProcess app(installer());
  ASSERT_TRUE(wait_for_log("[ui] ready styled=true", 60s)) << log_text();
  const std::string window = find_window(app.pid());
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(tool({"/usr/bin/xdotool", "getwindowname", window}).out, "Quillon Desktop Installer\n");
}

}  // namespace
}  // namespace qn
