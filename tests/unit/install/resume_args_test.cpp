#include "install/resume_args.hpp"

#include <gtest/gtest.h>

#include "core/app_handle.hpp"
#include "core/product_config.hpp"
#include "core/run_paths.hpp"
#include "support/sim_machine.hpp"

namespace qn {
namespace {

using Args = std::vector<std::string>;

TEST(ResumeAction, OnlyTheFourActionsAreKnownExactly) {
  for (std::string_view name : {"install", "install-force", "uninstall", "uninstall-data"}) {
    auto action = install::parse_resume_action(name);
    ASSERT_TRUE(action) << name;
    EXPECT_EQ(install::resume_action_name(*action), name);
  }
  for (std::string_view name : {"Install", "install ", "", "uninstall-all", "resume"}) {
    EXPECT_FALSE(install::parse_resume_action(name)) << name;
  }
  EXPECT_EQ(install::resume_first_install_arg(), "--resume-first-install");
}

TEST(BuildResumeArgs, PassesThePackageAndDataDirectoriesAndAtMostOneInstallHint) {
  struct Case {
    const char* name;
    install::ResumeArgsInput input;
    Args expected;
  };
  const std::filesystem::path pkg = R"(C:\Users\Ann Lee\Cache\)";
  const std::filesystem::path msix = R"(D:\pkgs\Quillon x64.msix)";
  const Case cases[] = {
      {"a local package wins over the expected version",
       {install::ResumeAction::install, pkg, R"(C:\Users\ann\AppData\Local)", msix, "2.5.0.0", true},
       {"--resume=install", "--pkg-dir=" + pkg.string(), R"(--data-dir=C:\Users\ann\AppData\Local)",
        "--local-msix=" + msix.string()}},
      {"the expected version wins over the first installation",
       {install::ResumeAction::install_force, pkg, "L", std::nullopt, "2.5.0.0", true},
       {"--resume=install-force", "--pkg-dir=" + pkg.string(), "--data-dir=L", "--resume-update=2.5.0.0"}},
      {"a first installation",
       {install::ResumeAction::install, pkg, "L", std::nullopt, std::nullopt, true},
       {"--resume=install", "--pkg-dir=" + pkg.string(), "--data-dir=L", "--resume-first-install"}},
      {"an installation with nothing more",
       {install::ResumeAction::install, pkg, "L", std::nullopt, std::nullopt, false},
       {"--resume=install", "--pkg-dir=" + pkg.string(), "--data-dir=L"}},
      {"an uninstallation carries no install hint",
       {install::ResumeAction::uninstall, pkg, "L", msix, "2.5.0.0", true},
       {"--resume=uninstall", "--pkg-dir=" + pkg.string(), "--data-dir=L"}},
      {"nor does one that removes the data",
       {install::ResumeAction::uninstall_data, pkg, "L", msix, std::nullopt, true},
       {"--resume=uninstall-data", "--pkg-dir=" + pkg.string(), "--data-dir=L"}},
      {"an empty data directory is left out",
       {install::ResumeAction::uninstall, pkg, "", std::nullopt, std::nullopt, false},
       {"--resume=uninstall", "--pkg-dir=" + pkg.string()}},
  };
  for (const auto& c : cases) EXPECT_EQ(install::build_resume_args(c.input), c.expected) << c.name;
}

class CollectResumeArgs : public ::testing::Test {
 protected:
  CollectResumeArgs() {
    machine_.enter();
    app_.manage(ctx_);
  }
  std::filesystem::path own_data_dir() const { return machine_.local_app_data() / std::string(k_app_identifier); }
  test::SimMachine machine_;
  App app_;
  std::shared_ptr<AppCtx> ctx_ = std::make_shared<AppCtx>();
};

TEST_F(CollectResumeArgs, TakesTheDirectoriesAndTheLocalPackageOfThisProcess) {
  const std::string local = machine_.local_app_data().string();
  EXPECT_EQ(install::collect_resume_args(app_, install::ResumeAction::install, "2.5.0.0", false).value(),
            (Args{"--resume=install", "--pkg-dir=" + own_data_dir().string(), "--data-dir=" + local,
                  "--resume-update=2.5.0.0"}));

  ctx_->pkg_dir.set(std::filesystem::path("/srv/quillon cache"));
  ctx_->data_dir.set(std::filesystem::path("/home/asker/AppData/Local"));
  ctx_->local_msix.set(std::filesystem::path("/home/asker/Quillon.msix"));
  EXPECT_EQ(install::collect_resume_args(app_, install::ResumeAction::install, "2.5.0.0", true).value(),
            (Args{"--resume=install", "--pkg-dir=/srv/quillon cache", "--data-dir=/home/asker/AppData/Local",
                  "--local-msix=/home/asker/Quillon.msix"}))
      << "an elevated copy passes on the data directory it was given";
}

TEST_F(CollectResumeArgs, WithoutOverrideOrLocalAppDataNoDataDirectoryIsPassed) {
  ctx_->pkg_dir.set(std::filesystem::path("/srv/cache"));
  ::setenv("LOCALAPPDATA", "", 1);
  EXPECT_EQ(install::collect_resume_args(app_, install::ResumeAction::uninstall, std::nullopt, false).value(),
            (Args{"--resume=uninstall", "--pkg-dir=/srv/cache"}));
  ::unsetenv("LOCALAPPDATA");
  EXPECT_EQ(install::collect_resume_args(app_, install::ResumeAction::uninstall, std::nullopt, false).value(),
            (Args{"--resume=uninstall", "--pkg-dir=/srv/cache"}));
}

}  // namespace
}  // namespace qn
