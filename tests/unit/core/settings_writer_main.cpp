// A separate process of the assistant that saves one setting, for tests that need real
// concurrent writers:
//   qn_settings_writer add KEY VALUE [GO_FILE]    waits for GO_FILE to exist, then saves
//   qn_settings_writer hold KEY VALUE READY_FILE  stops between the flush and the rename,
//                                                 holding the lock, until it is killed
//   qn_settings_writer load                       prints what load_settings answers
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/settings_store_detail.hpp"
#include "core/ui_language.hpp"

namespace {

using namespace std::chrono_literals;

bool wait_for_file(const std::filesystem::path& path) {
  for (int i = 0; i < 2000; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

int report(const qn::Result<void>& saved) {
  if (saved) return 0;
  std::cerr << saved.error().code << ": " << saved.error().message << " / " << saved.error().hint << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  qn::store_ui_language(true);
  qn::App app;
  app.manage(std::make_shared<qn::AppCtx>());
  if (args.size() == 1 && args[0] == "load") {
    std::cout << qn::load_settings(app).dump() << std::flush;
    return 0;
  }
  if (args.size() < 3) {
    std::cerr << "usage: qn_settings_writer add|hold KEY VALUE [FILE] | load\n";
    return 2;
  }
  const std::string& key = args[1];
  const std::string& value = args[2];
  auto change = [&](nlohmann::json& settings) { settings[key] = value; };

  if (args[0] == "add") {
    if (args.size() > 3 && !wait_for_file(args[3])) return 3;
    return report(qn::update_settings(app, change));
  }
  if (args[0] == "hold" && args.size() > 3) {
    const std::filesystem::path ready = args[3];
    auto stop_here = [&] {
      std::ofstream(ready) << "ready";
      // Bounded, so that a test that forgets the kill does not leave this process behind.
      std::this_thread::sleep_for(60s);
      std::_Exit(4);
    };
    return report(qn::detail::update_settings_with_hook(app, change, stop_here));
  }
  std::cerr << "unknown command\n";
  return 2;
}
