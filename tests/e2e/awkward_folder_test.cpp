// A package in a folder whose name PowerShell would misread if any quoting slipped: verified
// and registered for the user through the real stand-ins.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "core/ui_language.hpp"
#include "install/package_verification.hpp"
#include "install/user_registration.hpp"
#include "support/fake_shell.hpp"
#include "support/signed_packages.hpp"
#include "support/sim_machine.hpp"

namespace qn {
namespace {

TEST(AwkwardFolder, AQuotedFolderNameIsVerifiedAndRegisteredEndToEnd) {
  store_ui_language(true);
  test::SimMachine machine;
  machine.enter();
  App app;
  app.attach_shell(std::make_unique<test::FakeShell>());
  app.manage(std::make_shared<LogState>());
  app.manage(std::make_shared<AppCtx>());

  const auto folder = machine.root().parent_path() / "Pkgs \u2019\u201D$`[1] $(whoami) 'x'";
  std::filesystem::create_directories(folder);
  const auto package = folder / "Quillon-x64.msix";
  test::trust_signer(machine.root(), test::store_signer());
  test::build_package(package, test::package_recipe("1.2.3.4"), &test::store_signer());

  auto verified = install::verify_package_file(package, "x64");
  ASSERT_TRUE(verified) << verified.error().code << ": " << verified.error().message << " / " << verified.error().hint;
  EXPECT_EQ(verified->version, "1.2.3.4");

  auto registered = install::register_for_user(app, install::UserRegistration{.package = package,
                                                             .version = "1.2.3.4",
                                                             .force_shutdown = false,
                                                             .allow_sideloading_repair = false,
                                                             .expected_version_present = false});
  ASSERT_TRUE(registered) << registered.error().code << ": " << registered.error().hint;
  const auto packages = nlohmann::json::parse(test::read_file(machine.root() / "packages.json"));
  bool found = false;
  for (const auto& entry : packages["users"]["user"]) {
    found = found || entry["full_name"] == "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1";
  }
  EXPECT_TRUE(found) << packages.dump(2);
}

}  // namespace
}  // namespace qn
