#include "core/package_dir.hpp"

#include <gtest/gtest.h>

#include "core/app.hpp"
#include "core/app_ctx.hpp"
#include "core/settings_store.hpp"
#include "support/sim_machine.hpp"

namespace qn {
namespace {

void write_pkg_dir_setting(App& app, const std::string& value) {
  auto dir = resolve_data_dir(app);
  ASSERT_TRUE(dir);
  test::write_file(*dir / "settings.json", nlohmann::json({{"pkg_dir", value}}).dump());
}

TEST(ResolvePkgDir, OverrideThenUsableSettingThenDataDirectory) {
  test::SimMachine machine;
  machine.enter();
  App app;
  app.manage(std::make_shared<AppCtx>());
  auto data_dir = resolve_data_dir(app);
  ASSERT_TRUE(data_dir);

  EXPECT_EQ(resolve_pkg_dir(app), *data_dir);

  const auto folder = machine.root() / "Pkgs";
  std::filesystem::create_directories(folder);
  write_pkg_dir_setting(app, "  " + folder.string() + " ");
  EXPECT_EQ(resolve_pkg_dir(app), folder);

  const auto link = machine.root() / "PkgLink";
  std::filesystem::create_directory_symlink(folder, link);
  for (const std::string& unusable : {link.string(), std::string("Pkgs"), (machine.root() / "missing").string()}) {
    write_pkg_dir_setting(app, unusable);
    EXPECT_EQ(resolve_pkg_dir(app), *data_dir) << unusable;
  }

  // The --pkg-dir= value is taken as it is, neither tested nor created.
  app.state<AppCtx>()->pkg_dir.set(machine.root() / "not-yet");
  EXPECT_EQ(resolve_pkg_dir(app), machine.root() / "not-yet");
  EXPECT_FALSE(std::filesystem::exists(machine.root() / "not-yet"));
}

}  // namespace
}  // namespace qn
