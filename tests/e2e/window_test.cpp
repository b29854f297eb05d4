// The real executable's window under an X server of the test's own (tests/support/with_xvfb.sh),
// looked at from outside as a user's desktop would: window properties and a screenshot.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/process.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"
#include "world.hpp"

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

  // Takes screenshots of the window until one shows more than a plain background; with
  // QN_UI_SHOTS set, the last one is kept there under `name` for a person to look at.
  std::size_t colours_of_painted_window(const std::string& window, const std::string& name = "window") const {
    const std::string shot = (dir_ / (name + ".png")).string();
    std::size_t colours = 0;
    for (int attempt = 0; attempt < 60 && colours < 64; ++attempt) {
      if (tool({"/usr/bin/import", "-window", window, shot}).exit_code == 0) {
        auto counted = tool({"/usr/bin/convert", shot, "-format", "%k", "info:"});
        colours = counted.exit_code == 0 ? std::stoul("0" + counted.out) : 0;
      }
      if (colours < 64) std::this_thread::sleep_for(250ms);
    }
    if (const char* keep = std::getenv("QN_UI_SHOTS"); keep != nullptr && fs::exists(shot)) {
      fs::create_directories(keep);
      fs::copy_file(shot, fs::path(keep) / (name + ".png"), fs::copy_options::overwrite_existing);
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

// The whole main job by hand: a fresh machine, the loopback world offering a package, and a
// user who clicks "Step by step" and then only presses Enter.
class WizardWalkTest : public WindowTest {
 protected:
  WizardWalkTest() {
    machine_.winsim({"reg-set", "HKCU\\Control Panel\\Desktop", "PreferredUILanguages", "REG_MULTI_SZ", "en-US\\0"});
    world::World::Options options;
    options.root = dir_.path() / "world";
    options.scenario = {
        {"packages", {{"x64", {{"build", {{"version", "1.2.3.4"}, {"arch", "x64"}, {"size", 10 * 1024 * 1024 + 512}}}}}}},
        {"cdn", {{"x64", {{"package", "x64"}}}}},
        {"faults", nlohmann::json::array({{{"endpoint", "catalog"}, {"kind", "status"}, {"status", 503}}})},
    };
    options.machine = machine_.root();
    options.lifetime = 120s;
    auto started = world::World::start(std::move(options));
    if (!started) ADD_FAILURE() << started.error();
    else world_ = std::move(*started);
  }

  void key(const std::string& window, const std::string& name) const {
    tool({"/usr/bin/xdotool", "windowfocus", "--sync", window});
    tool({"/usr/bin/xdotool", "key", "--clearmodifiers", name});
  }

  // Presses Enter until the log shows the step it starts (a press that lands while the page
  // is still drawing the previous step is simply not taken).
  bool enter_until(const std::string& window, std::string_view line) const {
    for (int press = 0; press < 5; ++press) {
      key(window, "Return");
      if (wait_for_log(line, 12s)) return true;
    }
    return false;
  }

  // While the update check still runs, the same place holds "Diagnostics": a click there opens
  // the dialog, which Escape closes before the next try.
  bool click_until(const std::string& window, int x, int y, std::string_view line) const {
    for (int click = 0; click < 5; ++click) {
      tool({"/usr/bin/xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
      if (wait_for_log(line, 5s)) return true;
      key(window, "Escape");
    }
    return false;
  }

  std::unique_ptr<world::World> world_;
};

TEST_F(WizardWalkTest, EnterTakesTheStyledWizardFromTheCheckToAnInstalledPackage) {
  ASSERT_TRUE(world_);
  test::BackgroundProcess app(installer());
  ASSERT_TRUE(wait_for_log("[ui] ready styled=true", 60s)) << log_text();
  const std::string window = find_window(app.pid());
  ASSERT_FALSE(window.empty());
  EXPECT_GE(colours_of_painted_window(window, "window-welcome"), 64u);
  EXPECT_EQ(log_text().find("styled=false"), std::string::npos) << log_text();

  // "Step by step" is the first button of the footer's status area on the welcome screen.
  ASSERT_TRUE(click_until(window, 290, 591, "[env] ")) << log_text();
  ASSERT_TRUE(enter_until(window, "[download] done")) << log_text();
  ASSERT_TRUE(enter_until(window, "[verify] ok")) << log_text();
  ASSERT_TRUE(enter_until(window, "[install] success (registered for current user)")) << log_text();

  const std::string packages = test::read_file(machine_.root() / "packages.json");
  EXPECT_NE(packages.find("1.2.3.4"), std::string::npos) << packages;
  std::this_thread::sleep_for(1500ms);
  EXPECT_GE(colours_of_painted_window(window, "window-complete"), 64u);
}

// The settings dialog against the native side: after a download, the auto-update page switches
// to "notify" by keyboard alone and the machine then holds the scheduled task; the diagnostics
// and cache pages are kept as screenshots (QN_UI_SHOTS) for a person to read.
TEST_F(WizardWalkTest, TheSettingsDialogSchedulesNotificationsAndShowsTheReportAndTheCache) {
  ASSERT_TRUE(world_);
  test::BackgroundProcess app(installer());
  ASSERT_TRUE(wait_for_log("[ui] ready styled=true", 60s)) << log_text();
  const std::string window = find_window(app.pid());
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(click_until(window, 290, 591, "[env] ")) << log_text();
  ASSERT_TRUE(enter_until(window, "[download] done")) << log_text();
  ASSERT_TRUE(wait_for_log("[verify] ok", 30s)) << log_text();

  // The app bar's last button opens the dialog, whose title takes the focus; the Tab order is
  // then the three tool buttons and the rows' buttons.
  const auto open_settings = [&] {
    std::this_thread::sleep_for(1000ms);
    tool({"/usr/bin/xdotool", "mousemove", "--window", window, "895", "26", "click", "1"});
    std::this_thread::sleep_for(1500ms);
  };
  const auto keys = [&](std::initializer_list<const char*> names) {
    for (const char* name : names) {
      key(window, name);
      std::this_thread::sleep_for(250ms);
    }
  };
  open_settings();
  colours_of_painted_window(window, "window-settings");
  keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Return"});
  std::this_thread::sleep_for(1000ms);
  keys({"Tab", "Down"});
  colours_of_painted_window(window, "window-auto-update");
  keys({"Tab", "Tab", "Tab", "Return"});
  ASSERT_TRUE(wait_for_log("[auto] mode -> notify", 20s)) << log_text();
  const std::string tasks = test::read_file(machine_.root() / "tasks.json");
  EXPECT_NE(tasks.find("Quillon Installer AutoUpdate"), std::string::npos) << tasks;

  std::this_thread::sleep_for(1000ms);
  keys({"Tab", "Return"});
  std::this_thread::sleep_for(8000ms);
  colours_of_painted_window(window, "window-diagnose");
  keys({"Escape"});
  open_settings();
  keys({"Tab", "Tab", "Return"});
  std::this_thread::sleep_for(3000ms);
  EXPECT_GE(colours_of_painted_window(window, "window-cache"), 64u);
}

}  // namespace
}  // namespace qn
