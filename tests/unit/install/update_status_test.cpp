/*
 * Checks how an installed version, the record of the last install made through this tool and the
 * answers of two download sources become one update status. A shared table pairs those inputs with
 * a complete expected English status and a Chinese note, and two tests run it through
 * compose_update_note, one for each language. Small builders make the source answers, successful
 * or failed, and the expected statuses. The remaining tests cover describe_degraded_source, which
 * words the source that did not answer, and update_status_json, whose output is compared as exact
 * text.
 */
#include "install/update_status.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qn {
namespace {

using sources::CdnHeadInfo;
using sources::PackageSource;
using sources::SourceProbe;
using sources::StorePackagePick;

// A successful CDN answer. Passing std::nullopt as the version stands for a CDN that replies
// without saying which version it serves, so the ETag is all that is left to compare with the
// install record. The default ETag keeps its inner quotes, as an HTTP header carries them.
std::expected<CdnHeadInfo, std::string> cdn(std::optional<std::string> version, std::optional<std::string> etag = "\"e1\"") {
  CdnHeadInfo info;
  info.latency_ms = 10;
  info.version = std::move(version);
  info.etag = std::move(etag);
  info.content_length = 1000;
  info.status = 200;
  return info;
}

// A successful Store answer. The version goes into both the full name and version_text, so the two
// agree whichever of them is read.
std::expected<StorePackagePick, std::string> store(std::string version) {
  StorePackagePick pick;
  pick.package_full_name = "Ostrel.Pavik_" + version + "_x64__7h3mwtk5r9fe1";
  pick.version_text = version;
  pick.content_id = "c";
  pick.sha256 = std::string(64, 'a');
  pick.arch = "x64";
  return pick;
}

// Both texts share the prefix "request to host failed:", so the wording after it has to decide
// between the short reasons "timed out" and "unreachable" that the table expects.
const std::string k_timeout = "request to host failed: Timeout was reached";
const std::string k_unreachable = "request to host failed: Could not connect";

// T appears only in the return type, so it cannot be deduced and callers must name it, as in
// failed<StorePackagePick>(k_timeout).
template <class T>
std::expected<T, std::string> failed(const std::string& text) {
  return std::unexpected(text);
}

// One row of the table: the inputs of compose_update_note, then what they must give. The English
// result is a whole status, while Chinese needs just the note, because the other compared fields
// are taken from the English one.
struct Case {
  const char* name;
  std::optional<std::string> installed;
  std::optional<install::InstalledRecord> record;
  SourceProbe probe;
  install::UpdateStatus en;
  std::string zh_note;
};

// Builds an expected status. The label follows from the source code, "store" giving "Microsoft
// Store" and another value "Ostrel CDN"; without a source both fields keep their defaults. Note
// that degraded_source takes the display label, not the code, so rows pass "Microsoft Store" there
// and "ostrel" for the source.
install::UpdateStatus status(bool installed, std::optional<std::string> installed_version, std::optional<std::string> latest,
                    std::optional<std::string> source, std::optional<std::string> degraded_source,
                    std::optional<std::string> degraded_reason, bool has_update, bool confirmed, std::string note) {
  install::UpdateStatus s;
  s.installed = installed;
  s.installed_version = std::move(installed_version);
  s.latest_version = std::move(latest);
  if (source) {
    s.source = *source;
    s.source_label = *source == "store" ? "Microsoft Store" : "Ostrel CDN";
  }
  s.degraded_source = std::move(degraded_source);
  s.degraded_reason = std::move(degraded_reason);
  s.has_update = has_update;
  s.remote_confirmed = confirmed;
  s.note = std::move(note);
  return s;
}

// The spaces around the ETag are deliberate: the CDN builder gives "e1" in quotes without them,
// and row I6 still expects a match, so the comparison has to ignore surrounding blanks.
const install::InstalledRecord k_same{"1.2.3.4", " \"e1\" "};
const install::InstalledRecord k_older_record{"1.2.3.3", "\"e1\""};

std::vector<Case> cases() {
  const SourceProbe store_timed_out{cdn("1.2.3.4"), failed<StorePackagePick>(k_timeout)};
  // The CDN answers but gives no version, and the Store fails, so there is no version to compare.
  // Rows I6 to I8 then fall back on the install record: same version and same ETag means up to
  // date, same version with a different ETag means the package changed, and anything less leaves
  // the latest version unconfirmed.
  const SourceProbe bare_cdn{cdn(std::nullopt), failed<StorePackagePick>(k_timeout)};
  return {
      {"N1 chosen, degraded", std::nullopt, std::nullopt, store_timed_out,
       status(false, std::nullopt, "1.2.3.4", "ostrel", "Microsoft Store", "timed out", false, true,
              "Latest official release v1.2.3.4 (Ostrel CDN) (checked Ostrel CDN only; Microsoft Store timed out) · "
              "Install online or drop a local .msix"),
       "官方最新可用版本 v1.2.3.4（Ostrel CDN）（仅核对 Ostrel CDN；Microsoft Store 连接超时） · 支持在线直装或拖入本地 .msix"},
      {"N1 chosen, both answered", std::nullopt, k_same, {cdn("2.4.0.0"), store("2.5.0.0")},
       status(false, std::nullopt, "2.5.0.0", "store", std::nullopt, std::nullopt, false, true,
              "Latest official release v2.5.0.0 (Microsoft Store) · Install online or drop a local .msix"),
       "官方最新可用版本 v2.5.0.0（Microsoft Store） · 支持在线直装或拖入本地 .msix"},
      {"N2 CDN without version", std::nullopt, std::nullopt, bare_cdn,
       status(false, std::nullopt, std::nullopt, "ostrel", "Microsoft Store", "timed out", false, true,
              "Quillon is not installed on this PC (checked Ostrel CDN only; Microsoft Store timed out)"),
       "本机尚未安装 Quillon（仅核对 Ostrel CDN；Microsoft Store 连接超时）"},
      {"N3 both failed", std::nullopt, std::nullopt,
       {failed<CdnHeadInfo>(k_unreachable), failed<StorePackagePick>(k_timeout)},
       status(false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false,
              "Quillon is not installed on this PC"),
       "本机尚未安装 Quillon"},
      {"I1 equal, Store timed out", "1.2.3.4", std::nullopt, store_timed_out,
       status(true, "1.2.3.4", "1.2.3.4", "ostrel", "Microsoft Store", "timed out", false, true,
              "Installed v1.2.3.4 is up to date (checked Ostrel CDN only; Microsoft Store timed out)"),
       "本机 v1.2.3.4 已是最新（仅核对 Ostrel CDN；Microsoft Store 连接超时）"},
      {"I1 with a record of another version", "1.2.3.4", k_older_record, {cdn("1.2.3.4"), store("1.2.3.4")},
       status(true, "1.2.3.4", "1.2.3.4", "ostrel", std::nullopt, std::nullopt, false, true,
              "Installed v1.2.3.4 is up to date (last installed v1.2.3.3 via this tool; updated elsewhere)"),
       "本机 v1.2.3.4 已是最新（本工具上次安装的是 v1.2.3.3，可能已通过其他渠道更新）"},
      {"I2 newer on the Store", "1.2.3.4", k_same, {cdn("1.2.3.4"), store("1.2.3.5")},
       status(true, "1.2.3.4", "1.2.3.5", "store", std::nullopt, std::nullopt, true, true,
              "Update available: v1.2.3.5 via Microsoft Store (installed v1.2.3.4)"),
       "发现新版本 v1.2.3.5（Microsoft Store，本机 v1.2.3.4）"},
      {"I2 with the last-installed suffix", "1.2.3.4", k_older_record, {cdn("1.2.3.6"), store("1.2.3.5")},
       status(true, "1.2.3.4", "1.2.3.6", "ostrel", std::nullopt, std::nullopt, true, true,
              "Update available: v1.2.3.6 via Ostrel CDN (installed v1.2.3.4) (last installed v1.2.3.3 via this "
              "tool; updated elsewhere)"),
       "发现新版本 v1.2.3.6（Ostrel CDN，本机 v1.2.3.4）（本工具上次安装的是 v1.2.3.3，可能已通过其他渠道更新）"},
      {"I3 installed is newer", "1.2.3.9", std::nullopt, {cdn("1.2.3.4"), failed<StorePackagePick>(k_unreachable)},
       status(true, "1.2.3.9", "1.2.3.4", "ostrel", "Microsoft Store", "unreachable", false, true,
              "Keeping installed v1.2.3.9, newer than Ostrel CDN v1.2.3.4 (checked Ostrel CDN only; Microsoft Store "
              "unreachable)"),
       "本机 v1.2.3.9 高于当前官方下载源 v1.2.3.4（Ostrel CDN），保留当前版本（仅核对 Ostrel CDN；Microsoft Store 暂不可达）"},
      {"I4 unreadable installed version", "1.2.x", k_older_record, store_timed_out,
       status(true, "1.2.x", "1.2.3.4", "ostrel", "Microsoft Store", "timed out", false, false,
              "Installed version format is unrecognized (v1.2.x); re-check or reinstall (last installed v1.2.3.3 via "
              "this tool; updated elsewhere)"),
       "本机版本格式异常（v1.2.x），请重新检查或覆盖安装（本工具上次安装的是 v1.2.3.3，可能已通过其他渠道更新）"},
      {"I5 both failed", "1.2.3.4", std::nullopt, {failed<CdnHeadInfo>(k_unreachable), failed<StorePackagePick>(k_timeout)},
       status(true, "1.2.3.4", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false,
              "Installed v1.2.3.4; unable to confirm latest version (Ostrel CDN unreachable; Microsoft Store timed out)"),
       "本机已安装 v1.2.3.4，暂时无法确认云端版本（Ostrel CDN 暂不可达；Microsoft Store 连接超时）"},
      {"I6 the CDN serves the package this tool installed", "1.2.3.4", k_same, bare_cdn,
       status(true, "1.2.3.4", std::nullopt, "ostrel", "Microsoft Store", "timed out", false, true,
              "Installed v1.2.3.4 is up to date (checked Ostrel CDN only; Microsoft Store timed out)"),
       "本机 v1.2.3.4 已是最新（仅核对 Ostrel CDN；Microsoft Store 连接超时）"},
      {"I7 the CDN package changed", "1.2.3.4", install::InstalledRecord{"v1.2.3.4", "\"e0\""}, bare_cdn,
       status(true, "1.2.3.4", std::nullopt, std::nullopt, "Microsoft Store", "timed out", false, false,
              "CDN package changed. Version unknown (installed v1.2.3.4) (checked Ostrel CDN only; Microsoft Store "
              "timed out). Check again later"),
       "官方下载包有变化，暂时无法确认新版（本机 v1.2.3.4）（仅核对 Ostrel CDN；Microsoft Store 连接超时），请稍后重新检查"},
      {"I8 no recorded ETag", "1.2.3.4", install::InstalledRecord{"1.2.3.4", "  "}, bare_cdn,
       status(true, "1.2.3.4", std::nullopt, std::nullopt, "Microsoft Store", "timed out", false, false,
              "Installed v1.2.3.4. Cannot confirm the latest version (checked Ostrel CDN only; Microsoft Store timed "
              "out). Check again later"),
       "本机已安装 v1.2.3.4，暂时无法确认新版（仅核对 Ostrel CDN；Microsoft Store 连接超时），请稍后重新检查"},
      {"I8 a CDN answer without ETag", "1.2.3.4", k_same, {cdn(std::nullopt, std::nullopt), failed<StorePackagePick>(k_timeout)},
       status(true, "1.2.3.4", std::nullopt, std::nullopt, "Microsoft Store", "timed out", false, false,
              "Installed v1.2.3.4. Cannot confirm the latest version (checked Ostrel CDN only; Microsoft Store timed "
              "out). Check again later"),
       "本机已安装 v1.2.3.4，暂时无法确认新版（仅核对 Ostrel CDN；Microsoft Store 连接超时），请稍后重新检查"},
      {"I8 a record of another version keeps its suffix", "1.2.3.4", k_older_record, bare_cdn,
       status(true, "1.2.3.4", std::nullopt, std::nullopt, "Microsoft Store", "timed out", false, false,
              "Installed v1.2.3.4. Cannot confirm the latest version (checked Ostrel CDN only; Microsoft Store timed "
              "out). Check again later (last installed v1.2.3.3 via this tool; updated elsewhere)"),
       "本机已安装 v1.2.3.4，暂时无法确认新版（仅核对 Ostrel CDN；Microsoft Store 连接超时），请稍后重新检查（本工具上次安装的是 "
       "v1.2.3.3，可能已通过其他渠道更新）"},
  };
}

TEST(ComposeUpdateNote, EveryCaseInEnglish) {
  for (const auto& c : cases()) {
    // The whole status is compared, so a field added to UpdateStatus and its equality takes part
    // here without further edits. The row name is streamed because a failure inside the loop would
    // not otherwise tell which row it was.
    EXPECT_EQ(install::compose_update_note(c.installed, c.record, c.probe, true), c.en) << c.name;
  }
}

TEST(ComposeUpdateNote, EveryCaseInChineseWithChineseReasons) {
  for (const auto& c : cases()) {
    // The last argument picks the language: true for English, false for Chinese.
    const install::UpdateStatus zh = install::compose_update_note(c.installed, c.record, c.probe, false);
    EXPECT_EQ(zh.note, c.zh_note) << c.name;
    // The decision must not depend on the language, so these fields are held against the English
    // expectation.
    EXPECT_EQ(zh.has_update, c.en.has_update) << c.name;
    EXPECT_EQ(zh.remote_confirmed, c.en.remote_confirmed) << c.name;
    EXPECT_EQ(zh.source, c.en.source) << c.name;
    // Just the timeout wording is checked as a field. The Chinese text for "unreachable" is
    // covered through the notes of I3 and I5.
    if (c.en.degraded_reason == "timed out") {
      EXPECT_EQ(zh.degraded_reason, "连接超时") << c.name;
    }
  }
}

// The arguments are the language, the source that was used, the source that failed and the reason
// for the failure.
TEST(DescribeDegradedSource, GivesNothingWithoutAReason) {
  // Without a reason the suffix is an empty string, not an absent value, so it can be appended to
  // a note unconditionally.
  const install::DegradedSource none = install::describe_degraded_source(true, PackageSource::ostrel, PackageSource::store, std::nullopt);
  EXPECT_EQ(none.reason, std::nullopt);
  EXPECT_EQ(none.label, std::nullopt);
  EXPECT_EQ(none.suffix, "");

  // An HTTP status has no translated wording: "HTTP 503" appears unchanged in the reason and in
  // both languages' suffixes.
  const install::DegradedSource cdn_down = install::describe_degraded_source(true, PackageSource::store, PackageSource::ostrel, "HTTP 503");
  EXPECT_EQ(cdn_down.reason, "HTTP 503");
  EXPECT_EQ(cdn_down.label, "Ostrel CDN");
  EXPECT_EQ(cdn_down.suffix, " (checked Microsoft Store only; Ostrel CDN HTTP 503)");
  EXPECT_EQ(install::describe_degraded_source(false, PackageSource::store, PackageSource::ostrel, "HTTP 503").suffix,
            "（仅核对 Microsoft Store；Ostrel CDN HTTP 503）");
}

// Comparing the dumped text also fixes the key order, which a plain nlohmann::json would sort by
// name. Unknown versions appear as null, whereas source and degraded keys are left out when they
// have no value.
TEST(UpdateStatusJson, KeepsTheDeclaredOrderWithNullVersionsAndNoAbsentSources) {
  const install::UpdateStatus absent = install::compose_update_note(std::nullopt, std::nullopt,
                                                  {failed<CdnHeadInfo>(k_unreachable), failed<StorePackagePick>(k_timeout)}, true);
  EXPECT_EQ(install::update_status_json(absent).dump(),
            R"({"installed":false,"installed_version":null,"latest_version":null,"has_update":false,)"
            R"("remote_confirmed":false,"note":"Quillon is not installed on this PC"})");

  const install::UpdateStatus full = install::compose_update_note("1.2.3.4", std::nullopt,
                                                {failed<CdnHeadInfo>("HTTP 503 from the CDN"), store("1.2.3.5")}, true);
  // The last piece uses the delimiter j because its text contains a closing parenthesis followed
  // by a quote, which would end an ordinary raw string early.
  EXPECT_EQ(install::update_status_json(full).dump(),
            R"({"installed":true,"installed_version":"1.2.3.4","latest_version":"1.2.3.5","source":"store",)"
            R"("source_label":"Microsoft Store","degraded_source":"Ostrel CDN","degraded_reason":"HTTP 503",)"
            R"("has_update":true,"remote_confirmed":true,"note":"Update available: v1.2.3.5 via Microsoft Store )"
            R"j((installed v1.2.3.4) (checked Microsoft Store only; Ostrel CDN HTTP 503)"})j");
}

}  // namespace
}  // namespace qn
