#include "install/update_status.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "core/text_util.hpp"
#include "core/versions.hpp"

namespace qn::install {
namespace {

using sources::BothFailed;
using sources::CdnWithoutVersion;
using sources::Chosen;
using sources::PackageSource;

constexpr Text k_degraded_suffix{"（仅核对 {}；{} {}）", " (checked {} only; {} {})"};
constexpr Text k_last_installed_suffix{"（本工具上次安装的是 v{}，可能已通过其他渠道更新）",
                                       " (last installed v{} via this tool; updated elsewhere)"};
constexpr Text k_latest_release{"官方最新可用版本 v{}（{}）{} · 支持在线直装或拖入本地 .msix",
                                "Latest official release v{} ({}){} · Install online or drop a local .msix"};
constexpr Text k_not_installed{"本机尚未安装 Quillon{}", "Quillon is not installed on this PC{}"};
constexpr Text k_up_to_date{"本机 v{} 已是最新{}{}", "Installed v{} is up to date{}{}"};
constexpr Text k_update_available{"发现新版本 v{}（{}，本机 v{}）{}{}", "Update available: v{} via {} (installed v{}){}{}"};
constexpr Text k_keeping_newer{"本机 v{0} 高于当前官方下载源 v{2}（{1}），保留当前版本{3}{4}",
                               "Keeping installed v{0}, newer than {1} v{2}{3}{4}"};
constexpr Text k_unrecognized{"本机版本格式异常（v{}），请重新检查或覆盖安装{}",
                              "Installed version format is unrecognized (v{}); re-check or reinstall{}"};
constexpr Text k_both_failed{"本机已安装 v{}，暂时无法确认云端版本（Ostrel CDN {}；Microsoft Store {}）{}",
                             "Installed v{}; unable to confirm latest version (Ostrel CDN {}; Microsoft Store {}){}"};
constexpr Text k_cdn_changed{"官方下载包有变化，暂时无法确认新版（本机 v{}）{}，请稍后重新检查{}",
                             "CDN package changed. Version unknown (installed v{}){}. Check again later{}"};
constexpr Text k_cannot_confirm{"本机已安装 v{}，暂时无法确认新版{}，请稍后重新检查{}",
                                "Installed v{}. Cannot confirm the latest version{}. Check again later{}"};

// The note's language is the caller's flag, not the process's current pick.
template <class... Args>
std::string say(const Text& text, bool english, const Args&... args) {
  return fmt::format(fmt::runtime(english ? text.en : text.zh), args...);
}

bool compares_equal(const std::string& a, const std::string& b) {
  const auto order = compare_versions(a, b);
  return order && *order == std::strong_ordering::equal;
}

bool record_matches(const std::optional<InstalledRecord>& record, const std::string& installed) {
  return record && record->installed_version && compares_equal(*record->installed_version, installed);
}

std::string last_installed_suffix(const std::optional<InstalledRecord>& record, const std::string& installed,
                                  bool english) {
  if (!record || !record->installed_version || record_matches(record, installed)) return {};
  return say(k_last_installed_suffix, english, *record->installed_version);
}

void take_source(UpdateStatus& status, PackageSource source) {
  status.source = std::string(sources::source_key(source));
  status.source_label = std::string(sources::source_label(source));
}

void take_degradation(UpdateStatus& status, const DegradedSource& degraded) {
  status.degraded_source = degraded.label;
  status.degraded_reason = degraded.reason;
}

DegradedSource degraded_of(const Chosen& chosen, bool english) {
  return describe_degraded_source(english, chosen.source, chosen.degraded_source, chosen.degraded_reason);
}

DegradedSource degraded_of(const CdnWithoutVersion& bare, bool english) {
  return describe_degraded_source(english, PackageSource::ostrel, bare.degraded_source, bare.degraded_reason);
}

UpdateStatus not_installed_status(const sources::SourceChoice& choice, bool english) {
  UpdateStatus status;
  if (const auto* chosen = std::get_if<Chosen>(&choice)) {
    const DegradedSource degraded = degraded_of(*chosen, english);
    status.latest_version = chosen->version;
    take_source(status, chosen->source);
    take_degradation(status, degraded);
    status.remote_confirmed = true;
    status.note = say(k_latest_release, english, chosen->version, sources::source_label(chosen->source), degraded.suffix);
  } else if (const auto* bare = std::get_if<CdnWithoutVersion>(&choice)) {
    const DegradedSource degraded = degraded_of(*bare, english);
    take_source(status, PackageSource::ostrel);
    take_degradation(status, degraded);
    status.remote_confirmed = true;
    status.note = say(k_not_installed, english, degraded.suffix);
  } else {
    status.note = say(k_not_installed, english, "");
  }
  return status;
}

void judge_chosen(UpdateStatus& status, const Chosen& chosen, const std::string& installed, const std::string& last,
                  bool english) {
  const DegradedSource degraded = degraded_of(chosen, english);
  const std::string_view label = sources::source_label(chosen.source);
  status.latest_version = chosen.version;
  take_source(status, chosen.source);
  take_degradation(status, degraded);
  const auto order = compare_versions(chosen.version, installed);
  if (!order) {
    status.note = say(k_unrecognized, english, installed, last);
    return;
  }
  status.remote_confirmed = true;
  if (*order == std::strong_ordering::greater) {
    status.has_update = true;
    status.note = say(k_update_available, english, chosen.version, label, installed, degraded.suffix, last);
  } else if (*order == std::strong_ordering::less) {
    status.note = say(k_keeping_newer, english, installed, label, chosen.version, degraded.suffix, last);
  } else {
    status.note = say(k_up_to_date, english, installed, degraded.suffix, last);
  }
}

// Without a version from either source, the CDN's ETag still tells whether the package this
// tool installed is the one the CDN serves.
void judge_cdn_without_version(UpdateStatus& status, const CdnWithoutVersion& bare,
                               const std::optional<InstalledRecord>& record, const std::string& installed,
                               const std::string& last, bool english) {
  const DegradedSource degraded = degraded_of(bare, english);
  take_degradation(status, degraded);
  std::optional<bool> same_package;
  if (record_matches(record, installed) && record->installed_etag && bare.etag) {
    const std::string_view recorded_etag = trim_ws(*record->installed_etag);
    if (!recorded_etag.empty()) same_package = *bare.etag == recorded_etag;
  }
  if (same_package && *same_package) {
    take_source(status, PackageSource::ostrel);
    status.remote_confirmed = true;
    status.note = say(k_up_to_date, english, installed, degraded.suffix, last);
  } else if (same_package) {
    status.note = say(k_cdn_changed, english, installed, degraded.suffix, last);
  } else {
    status.note = say(k_cannot_confirm, english, installed, degraded.suffix, last);
  }
}

UpdateStatus installed_status(const std::string& installed, const std::optional<InstalledRecord>& record,
                              const sources::SourceChoice& choice, bool english) {
  UpdateStatus status;
  status.installed = true;
  status.installed_version = installed;
  const std::string last = last_installed_suffix(record, installed, english);
  if (const auto* chosen = std::get_if<Chosen>(&choice)) {
    judge_chosen(status, *chosen, installed, last, english);
  } else if (const auto* bare = std::get_if<CdnWithoutVersion>(&choice)) {
    judge_cdn_without_version(status, *bare, record, installed, last, english);
  } else {
    const auto& failed = std::get<BothFailed>(choice);
    status.note = say(k_both_failed, english, installed, failed.cdn_reason, failed.store_reason, last);
  }
  return status;
}

void put_optional(nlohmann::ordered_json& value, const char* name, const std::optional<std::string>& text) {
  if (text) value[name] = *text;
}

}  // namespace

nlohmann::ordered_json update_status_json(const UpdateStatus& status) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["installed"] = status.installed;
  value["installed_version"] = status.installed_version ? nlohmann::ordered_json(*status.installed_version) : nullptr;
  value["latest_version"] = status.latest_version ? nlohmann::ordered_json(*status.latest_version) : nullptr;
  put_optional(value, "source", status.source);
  put_optional(value, "source_label", status.source_label);
  put_optional(value, "degraded_source", status.degraded_source);
  put_optional(value, "degraded_reason", status.degraded_reason);
  value["has_update"] = status.has_update;
  value["remote_confirmed"] = status.remote_confirmed;
  value["note"] = status.note;
  return value;
}

DegradedSource describe_degraded_source(bool english, PackageSource chosen, std::optional<PackageSource> degraded,
                                        const std::optional<std::string>& reason) {
  if (!reason) return {};
  DegradedSource described;
  described.reason = reason;
  if (degraded) described.label = std::string(sources::source_label(*degraded));
  described.suffix =
      say(k_degraded_suffix, english, sources::source_label(chosen), described.label.value_or(""), *reason);
  return described;
}

UpdateStatus compose_update_note(const std::optional<std::string>& installed_version,
                                 const std::optional<InstalledRecord>& record, const sources::SourceProbe& probe,
                                 bool english) {
  const sources::SourceChoice choice = sources::choose_source(probe, english);
  if (!installed_version) return not_installed_status(choice, english);
  return installed_status(*installed_version, record, choice, english);
}

}  // namespace qn::install
