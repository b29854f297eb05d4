#pragma once
// A wizard process on a fresh simulated machine with its package folder chosen, for the
// maintenance tools: the App, its download state and the folder's cache files.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "core/ui_language.hpp"
#include "download/download_state.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"

namespace qn::test {

class ToolsFixture {
 public:
  ToolsFixture() {
    machine_.enter();
    store_ui_language(true);
    std::filesystem::create_directories(pkg_dir_);
    ctx_->pkg_dir.set(pkg_dir_);
    app_.manage(ctx_);
    app_.manage(state_);
  }

  App& app() { return app_; }
  AppCtx& ctx() { return *ctx_; }
  download::DownloadState& state() { return *state_; }
  const SimMachine& machine() const { return machine_; }
  const std::filesystem::path& pkg_dir() const { return pkg_dir_; }

  std::filesystem::path cache_file(const std::string& name, const std::string& content = "bytes") const {
    write_file(pkg_dir_ / name, content);
    return pkg_dir_ / name;
  }

  // settings.json replaced by this object, as another writer might have left it.
  void write_settings(const nlohmann::json& settings) {
    auto dir = resolve_data_dir(app_);
    ASSERT_TRUE(dir);
    write_file(*dir / std::string(k_settings_file_name), settings.dump());
  }

 private:
  SimMachine machine_;
  std::filesystem::path pkg_dir_ = machine_.root() / "cache";
  App app_;
  std::shared_ptr<AppCtx> ctx_ = std::make_shared<AppCtx>();
  std::shared_ptr<download::DownloadState> state_ = download::make_download_state(nullptr);
};

}  // namespace qn::test
