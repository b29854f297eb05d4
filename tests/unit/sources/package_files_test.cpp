#include "sources/package_files.hpp"

#include <gtest/gtest.h>

#include "core/app_handle.hpp"
#include "core/run_paths.hpp"
#include "core/ui_language.hpp"
#include "net/service_hosts.hpp"
#include "support/sim_machine.hpp"

namespace qn::sources {
namespace {

TEST(PackageFileForArch, ExactTokensOnly) {
  test::SimMachine machine;
  machine.enter();
  store_ui_language(true);
  App app;
  auto ctx = std::make_shared<AppCtx>();
  ctx->pkg_dir.set(machine.root() / "pkgs");
  app.manage(ctx);
  const std::string host(net::k_vendor_cdn_host);
  for (const auto& [token, file] : std::vector<std::pair<std::string, std::string>>{
           {"x64", "Quillon-x64.msix"}, {"x86_64", "Quillon-x64.msix"}, {"arm64", "Quillon-arm64.msix"}, {"aarch64", "Quillon-arm64.msix"}}) {
    auto package = package_file_for_arch(app, token);
    ASSERT_TRUE(package) << token;
    EXPECT_EQ(package->url, "https://" + host + "/pavik-app-prod/" + file);
    EXPECT_EQ(package->path, machine.root() / "pkgs" / file);
  }
  for (const std::string token : {"X64", " x64", "amd64", ""}) {
    auto refused = package_file_for_arch(app, token);
    ASSERT_FALSE(refused) << token;
    EXPECT_EQ(refused.error(), (CmdError{"UNSUPPORTED_ARCH", "Unsupported CPU architecture",
                                         "Architecture " + token + " is not supported (x64 / ARM64 only)"}));
  }
  store_ui_language(false);
  EXPECT_EQ(package_file_for_arch(app, "amd64").error().hint, "当前架构 amd64 仅支持 x64 / ARM64");
  EXPECT_EQ(cdn_package_url_x64(), *cdn_url_for_token("x86_64"));
  EXPECT_EQ(cdn_url_for_token("AMD64"), std::nullopt);
}

}  // namespace
}  // namespace qn::sources
