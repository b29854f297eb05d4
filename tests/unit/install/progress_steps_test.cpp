#include "install/progress_steps.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/ui_language.hpp"
#include "support/fake_shell.hpp"

namespace qn {
namespace {

// Records ordered payloads as the page would receive them: JSON text in declared order.
class OrderedShell : public test::FakeShell {
 public:
  bool emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    events.push_back(std::string(event) + " " + payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return accept;
  }
  std::vector<std::string> events;
  bool accept = true;
};

class ThrowingShell : public test::FakeShell {
 public:
  bool emit(std::string_view, const nlohmann::ordered_json&) override { throw std::runtime_error("gone"); }
};

struct AppWithShell {
  AppWithShell() {
    auto owned = std::make_unique<OrderedShell>();
    shell = owned.get();
    app.attach_shell(std::move(owned));
  }
  App app;
  OrderedShell* shell = nullptr;
};

TEST(StepProgressJson, MembersInDeclaredOrder) {
  const auto dump = [](const install::StepProgress& step) {
    return install::step_progress_json(step).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  EXPECT_EQ(dump(install::StepProgress{1, "Registering app package for current user…", false}),
            R"j({"stage":1,"text":"Registering app package for current user…","skipped":false})j");
  EXPECT_EQ(dump({2, "Skipped machine-wide provisioning (per-user install)", true}),
            R"j({"stage":2,"text":"Skipped machine-wide provisioning (per-user install)","skipped":true})j");
  EXPECT_EQ(dump(install::StepProgress{255, "say \"hi\"\n", false}), R"j({"stage":255,"text":"say \"hi\"\n","skipped":false})j");
  EXPECT_EQ(dump(install::StepProgress{0, "bad \xFF", false}), "{\"stage\":0,\"text\":\"bad \uFFFD\",\"skipped\":false}");
}

TEST(InstallSteps, MachineScopeRunInBothLanguages) {
  const std::vector<install::InstallStep> run = {install::k_step_staging,   install::k_step_verifying_staged, install::k_step_fetching_license,
                                        install::k_step_user_registration_skipped, install::k_step_provisioning, install::k_step_complete};
  AppWithShell english;
  store_ui_language(true);
  for (const install::InstallStep& step : run) install::emit_install_step(english.app, step);
  EXPECT_EQ(english.shell->events,
            (std::vector<std::string>{
                R"j(install-progress {"stage":0,"text":"Staging package into shared provisioning folder…","skipped":false})j",
                R"j(install-progress {"stage":0,"text":"Verifying staged package…","skipped":false})j",
                R"j(install-progress {"stage":0,"text":"Fetching offline license file…","skipped":false})j",
                R"j(install-progress {"stage":1,"text":"Machine provisioning: skipped individual registration","skipped":true})j",
                R"j(install-progress {"stage":2,"text":"Provisioning package for all users on this PC…","skipped":false})j",
                R"j(install-progress {"stage":3,"text":"Installation complete","skipped":false})j",
            }));

  AppWithShell chinese;
  store_ui_language(false);
  for (const install::InstallStep& step : run) install::emit_install_step(chinese.app, step);
  EXPECT_EQ(chinese.shell->events,
            (std::vector<std::string>{
                R"j(install-progress {"stage":0,"text":"正在将安装包准备至公共暂存目录…","skipped":false})j",
                R"j(install-progress {"stage":0,"text":"正在核验暂存安装包签名…","skipped":false})j",
                R"j(install-progress {"stage":0,"text":"正在获取离线授权文件…","skipped":false})j",
                R"j(install-progress {"stage":1,"text":"整机预置：跳过个人账户注册","skipped":true})j",
                R"j(install-progress {"stage":2,"text":"正在为整机所有用户预置安装…","skipped":false})j",
                R"j(install-progress {"stage":3,"text":"安装完成","skipped":false})j",
            }));
}

TEST(InstallSteps, UserScopeRunFollowsALanguageChangeFromTheNextStep) {
  AppWithShell target;
  store_ui_language(true);
  install::emit_install_step(target.app, install::k_step_registering);
  store_ui_language(false);
  install::emit_install_step(target.app, install::k_step_provisioning_skipped);
  install::emit_install_step(target.app, install::k_step_complete);
  EXPECT_EQ(target.shell->events,
            (std::vector<std::string>{
                R"j(install-progress {"stage":1,"text":"Registering app package for current user…","skipped":false})j",
                R"j(install-progress {"stage":2,"text":"当前用户安装，跳过整机预置","skipped":true})j",
                R"j(install-progress {"stage":3,"text":"安装完成","skipped":false})j",
            }));

  store_ui_language(true);
  target.shell->events.clear();
  install::emit_install_step(target.app, install::k_step_provisioning_skipped);
  EXPECT_EQ(target.shell->events, (std::vector<std::string>{R"j(install-progress {"stage":2,"text":"Skipped machine-wide provisioning (per-user install)","skipped":true})j"}));
}

TEST(EmitProgress, TheTwoEventsAndTheirFlags) {
  AppWithShell target;
  install::emit_install_progress(target.app, 1, "running");
  install::emit_install_skipped(target.app, 1, "passed over");
  EXPECT_TRUE(install::emit_progress(target.app, install::k_uninstall_progress_event, install::StepProgress{0, "Removing…", false}));
  EXPECT_EQ(target.shell->events, (std::vector<std::string>{
                                      R"j(install-progress {"stage":1,"text":"running","skipped":false})j",
                                      R"j(install-progress {"stage":1,"text":"passed over","skipped":true})j",
                                      R"j(uninstall-progress {"stage":0,"text":"Removing…","skipped":false})j",
                                  }));
}

TEST(EmitProgress, UndeliverableStepsAreDroppedQuietly) {
  App headless;  // no shell, as in a headless run
  EXPECT_FALSE(install::emit_progress(headless, install::k_install_progress_event, install::StepProgress{3, "Installation complete", false}));
  install::emit_install_step(headless, install::k_step_complete);

  AppWithShell refusing;
  refusing.shell->accept = false;
  EXPECT_FALSE(install::emit_progress(refusing.app, install::k_install_progress_event, install::StepProgress{1, "x", false}));
  install::emit_install_progress(refusing.app, 1, "x");
  EXPECT_EQ(refusing.shell->events.size(), 2U);

  App broken;
  broken.attach_shell(std::make_unique<ThrowingShell>());
  EXPECT_FALSE(install::emit_progress(broken, install::k_install_progress_event, install::StepProgress{1, "x", false}));
  install::emit_install_skipped(broken, 2, "y");
}

TEST(EmitProgress, ThePayloadReachesTheShellInDeclaredOrder) {
  App app;
  auto owned = std::make_unique<test::FakeShell>();
  test::FakeShell* shell = owned.get();
  app.attach_shell(std::move(owned));
  EXPECT_TRUE(install::emit_progress(app, install::k_install_progress_event, install::StepProgress{2, "p", true}));
  EXPECT_EQ(shell->calls(), (std::vector<std::string>{R"j(emit:install-progress:{"stage":2,"text":"p","skipped":true})j"}));
}

}  // namespace
}  // namespace qn
