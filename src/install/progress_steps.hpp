#pragma once
// The steps the window lists while the package is installed or the app uninstalled: each
// step is pushed as one event when its work begins.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"

namespace qn {
class App;
}

namespace qn::install {

inline constexpr std::string_view k_install_progress_event = "install-progress";
inline constexpr std::string_view k_uninstall_progress_event = "uninstall-progress";

// Installation stages: 0 preparing a machine-wide provisioning, 1 registration for the current
// user, 2 provisioning for every user, 3 completion.
struct StepProgress {
  std::uint8_t stage = 0;
  std::string text;  // in the language current when the event is emitted
  bool skipped = false;

  bool operator==(const StepProgress&) const = default;
};

// {"stage":N,"text":"...","skipped":false}, members in that order.
nlohmann::ordered_json step_progress_json(const StepProgress& step);

// Broadcasts the step to every window and listener. False when it could not be delivered (no
// shell, or the shell refused); the caller's work goes on either way.
bool emit_progress(App& app, std::string_view event, const StepProgress& step);

// An install-progress step that runs, or one passed over in this run; failures are dropped.
void emit_install_progress(App& app, std::uint8_t stage, std::string_view text);
void emit_install_skipped(App& app, std::uint8_t stage, std::string_view text);

// The fixed steps of an installation, in the order a run emits them.
struct InstallStep {
  std::uint8_t stage;
  bool skipped;
  Text text;
};

// Machine scope.
inline constexpr InstallStep k_step_staging{0, false, {"正在将安装包准备至公共暂存目录…", "Staging package into shared provisioning folder…"}};
inline constexpr InstallStep k_step_verifying_staged{0, false, {"正在核验暂存安装包签名…", "Verifying staged package…"}};
inline constexpr InstallStep k_step_fetching_license{0, false, {"正在获取离线授权文件…", "Fetching offline license file…"}};
inline constexpr InstallStep k_step_user_registration_skipped{
    1, true, {"整机预置：跳过个人账户注册", "Machine provisioning: skipped individual registration"}};
inline constexpr InstallStep k_step_provisioning{2, false, {"正在为整机所有用户预置安装…", "Provisioning package for all users on this PC…"}};
// User scope.
inline constexpr InstallStep k_step_registering{1, false, {"正在为当前用户注册应用包…", "Registering app package for current user…"}};
inline constexpr InstallStep k_step_provisioning_skipped{
    2, true, {"当前用户安装，跳过整机预置", "Skipped machine-wide provisioning (per-user install)"}};
// Both scopes.
inline constexpr InstallStep k_step_complete{3, false, {"安装完成", "Installation complete"}};

// Emits the step with its text picked now, so a language change shows from the next step on.
void emit_install_step(App& app, const InstallStep& step);

}  // namespace qn::install
