#pragma once
// An application on a fresh simulated machine with a trusted signer and a cached download of
// the served app in the package directory.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/log_writer.hpp"
#include "core/product_config.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "install_fixture.hpp"
#include "support/fake_shell.hpp"
#include "support/signed_packages.hpp"

namespace qn::test {

class FlowTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    auto shell = std::make_unique<FakeShell>();
    shell_ = shell.get();
    app_.attach_shell(std::move(shell));
    app_.manage(std::make_shared<LogState>());
    app_.manage(ctx_);
    trust_signer(m_.root(), store_signer());
  }

  std::filesystem::path pkg_dir() const { return m_.local_app_data() / std::string(k_app_identifier); }
  std::filesystem::path cached() const { return pkg_dir() / "Quillon-x64.msix"; }
  std::filesystem::path build_cached(const std::string& version = "1.2.3.4") const {
    return build_package(cached(), package_recipe(version), &store_signer());
  }
  void elevate() const { ::setenv("QNSIM_ELEVATED", "1", 1); }
  void register_version(const std::string& version) const {
    m_.winsim({"appx-register", "Ostrel.Pavik_" + version + "_x64__7h3mwtk5r9fe1"});
  }
  nlohmann::json settings() { return load_settings(app_); }
  std::string log() { return app_.state<LogState>()->snapshot(); }

  App app_;
  FakeShell* shell_ = nullptr;
  std::shared_ptr<AppCtx> ctx_ = std::make_shared<AppCtx>();
};

}  // namespace qn::test
