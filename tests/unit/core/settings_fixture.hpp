#pragma once
// A simulated machine with an application whose data directory lies inside it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"
#include "core/run_paths.hpp"
#include "core/ui_language.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"

namespace qn::test {

class SettingsFixture : public ::testing::Test {
 protected:
  SettingsFixture() {
    machine.enter();
    store_ui_language(true);
    ctx = std::make_shared<AppCtx>();
    app.manage(ctx);
  }

  std::filesystem::path data_dir() const { return machine.local_app_data() / std::string(k_app_identifier); }
  std::filesystem::path settings_path() const { return data_dir() / "settings.json"; }

  void write_settings(std::string_view text) const {
    std::filesystem::create_directories(data_dir());
    write_file(settings_path(), text);
  }
  std::string settings_text() const { return read_file(settings_path()); }
  nlohmann::json settings_json() const { return nlohmann::json::parse(settings_text()); }

  // Names in the data directory that begin with `prefix`.
  std::vector<std::string> names_starting(std::string_view prefix) const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir(), error)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(prefix)) names.push_back(name);
    }
    return names;
  }

  SimMachine machine;
  App app;
  std::shared_ptr<AppCtx> ctx;
};

}  // namespace qn::test
