#include "diagnostics/appx_check.hpp"

#include <string>
#include <vector>

namespace qn::diagnostics {
namespace {

constexpr Text k_title{"部署服务", "Deployment Services"};
constexpr Text k_missing{"系统缺少部署服务组件（{}），精简镜像可能已移除 MSIX 支持",
                         "Required Windows deployment service ({}) is missing on this OS"};
constexpr Text k_policy_blocked{"组织策略已禁用旁加载，请联系系统管理员",
                                "Sideloading is disabled by policy. Contact your administrator."};
constexpr Text k_disabled_and_sideloading{"服务 {} 已禁用且旁加载关闭，确认后可修复本地设置",
                                          "Service {} and sideloading are disabled; confirm local repairs to continue"};
constexpr Text k_disabled{"系统服务 {} 已被禁用，确认后可恢复", "Service {} is disabled; confirm to restore it"};
constexpr Text k_sideloading_off{"应用旁加载策略当前关闭，确认后可开启本地旁加载",
                                 "App sideloading is disabled; confirm to enable it"};
constexpr Text k_ready{"AppXSvc、ClipSVC 与应用旁加载策略正常", "AppXSvc, ClipSVC, and sideloading policy ready"};

// The services in the order AppXSvc, ClipSVC whose state is of the kind, joined by " / ".
std::string services_of_kind(const install::AppxPolicyState& state, install::ServiceState::Kind kind) {
  std::string names;
  for (const auto& [name, service] : {std::pair{"AppXSvc", state.appxsvc}, std::pair{"ClipSVC", state.clipsvc}}) {
    if (service.kind != kind) continue;
    if (!names.empty()) names += " / ";
    names += name;
  }
  return names;
}

}  // namespace

EnvCheck check_appx_item(const install::AppxPolicyState& state, RunLanguage lang) {
  EnvCheck item{.id = "appx", .title = lang.text(k_title), .detail = {}, .status = k_status_warn};
  const std::string missing = services_of_kind(state, install::ServiceState::Kind::Missing);
  const std::string disabled = services_of_kind(state, install::ServiceState::Kind::Disabled);
  // A present Group Policy value decides alone; the local value counts only without one.
  const bool sideloading_off = !state.gpo && state.unlock && *state.unlock == 0;
  if (!missing.empty()) {
    item.status = k_status_fail;
    item.detail = lang.format(k_missing, missing);
  } else if (state.gpo && *state.gpo == 0) {
    item.status = k_status_fail;
    item.detail = lang.text(k_policy_blocked);
  } else if (!disabled.empty() && sideloading_off) {
    item.detail = lang.format(k_disabled_and_sideloading, disabled);
  } else if (!disabled.empty()) {
    item.detail = lang.format(k_disabled, disabled);
  } else if (sideloading_off) {
    item.detail = lang.text(k_sideloading_off);
  } else {
    item.status = k_status_ok;
    item.detail = lang.text(k_ready);
  }
  return item;
}

}  // namespace qn::diagnostics
