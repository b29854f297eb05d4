#include "diagnostics/appx_check.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

constexpr diagnostics::RunLanguage k_en{.english = true};
constexpr diagnostics::RunLanguage k_zh{.english = false};

const install::ServiceState k_running{.kind = install::ServiceState::Kind::Enabled, .start = 3};
const install::ServiceState k_disabled{.kind = install::ServiceState::Kind::Disabled, .start = 4};
const install::ServiceState k_missing{.kind = install::ServiceState::Kind::Missing, .start = 0};
const install::ServiceState k_unknown{.kind = install::ServiceState::Kind::Unknown, .start = 0};

install::AppxPolicyState state(install::ServiceState appx, install::ServiceState clip, std::optional<std::uint32_t> gpo,
                      std::optional<std::uint32_t> unlock) {
  return install::AppxPolicyState{.gpo = gpo, .appxsvc = appx, .clipsvc = clip, .unlock = unlock};
}

TEST(AppxItem, MissingServicesThenPolicyThenDisabledServicesThenSideloading) {
  struct Case {
    install::AppxPolicyState state;
    const char* status;
    const char* detail;
  };
  const Case cases[] = {
      {state(k_missing, k_missing, 0, 0), "fail",
       "Required Windows deployment service (AppXSvc / ClipSVC) is missing on this OS"},
      {state(k_running, k_missing, std::nullopt, 1), "fail",
       "Required Windows deployment service (ClipSVC) is missing on this OS"},
      {state(k_disabled, k_running, 0, 1), "fail", "Sideloading is disabled by policy. Contact your administrator."},
      {state(k_disabled, k_disabled, std::nullopt, 0), "warn",
       "Service AppXSvc / ClipSVC and sideloading are disabled; confirm local repairs to continue"},
      {state(k_disabled, k_running, 1, 0), "warn", "Service AppXSvc is disabled; confirm to restore it"},
      {state(k_running, k_running, std::nullopt, 0), "warn", "App sideloading is disabled; confirm to enable it"},
      {state(k_running, k_running, 1, 0), "ok", "AppXSvc, ClipSVC, and sideloading policy ready"},
      {state(k_running, k_running, std::nullopt, std::nullopt), "ok", "AppXSvc, ClipSVC, and sideloading policy ready"},
      {state(k_unknown, k_unknown, std::nullopt, 1), "ok", "AppXSvc, ClipSVC, and sideloading policy ready"},
  };
  for (const Case& c : cases) {
    const diagnostics::EnvCheck item = diagnostics::check_appx_item(c.state, k_en);
    EXPECT_EQ(item.status, c.status) << c.detail;
    EXPECT_EQ(item.detail, c.detail);
    EXPECT_EQ(item.id, "appx");
    EXPECT_EQ(item.title, "Deployment Services");
  }
}

TEST(AppxItem, ChineseTexts) {
  EXPECT_EQ(diagnostics::check_appx_item(state(k_running, k_disabled, std::nullopt, std::nullopt), k_zh),
            (diagnostics::EnvCheck{"appx", "部署服务", "系统服务 ClipSVC 已被禁用，确认后可恢复", "warn"}));
  EXPECT_EQ(diagnostics::check_appx_item(state(k_missing, k_running, std::nullopt, 1), k_zh).detail,
            "系统缺少部署服务组件（AppXSvc），精简镜像可能已移除 MSIX 支持");
}

}  // namespace
}  // namespace qn
