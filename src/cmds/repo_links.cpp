/*
 * Turns a target name into a web address built on fixed roots, so the caller never supplies a URL
 * of its own. Plain names map directly; a download target is split into kind and version, and the
 * version must pass the number check before it is placed in an address. Resolving only builds the
 * address; opening it is a separate call.
 */
#include "cmds/repo_links.hpp"

#include <charconv>

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/links.hpp"
#include "core/product_config.hpp"
#include "core/versions.hpp"

#ifndef QN_REPO_PAGE
// A build may define this macro and the next to use other roots. Paths are appended with their own
// leading slash, so a root should not end in one.
#define QN_REPO_PAGE "https://git.vemnu.invalid/vemnu/quillon-installer"
#endif
#ifndef QN_MAKER_SITE
#define QN_MAKER_SITE "https://quillon.invalid"
#endif

namespace qn::cmds {
namespace {

constexpr std::string_view k_repo_page = QN_REPO_PAGE;
constexpr std::string_view k_site_root = QN_MAKER_SITE;
constexpr std::string_view k_download_prefix = "download:";

constexpr Text k_invalid_release{"无效的更新版本", "Invalid installer release"};
constexpr Text k_unknown_target{"未知的链接类型", "Unknown link target"};

CmdError invalid_release() { return new_cmd_error("BAD_URL", pick(k_invalid_release), ""); }

bool is_newer_than_ours(std::string_view version) {
  // The comparison may yield no order; that counts as not newer.
  const auto order = compare_versions(version, k_app_version);
  return order && *order == std::strong_ordering::greater;
}

Result<RepoLink> resolve_download_link(std::string_view rest) {
  // Splits at the first colon: "setup:2.0.0" gives "setup" and "2.0.0", while "setup:2.0.0:x"
  // leaves "2.0.0:x", which the version check refuses.
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) return std::unexpected(invalid_release());
  const std::string_view kind = rest.substr(0, colon);
  const std::string_view version = rest.substr(colon + 1);
  if (!is_release_version(version)) return std::unexpected(invalid_release());
  if (kind == "release") return RepoLink{fmt::format("{}/releases/tag/v{}", k_repo_page, version), false};
  if (kind == "checksums") return RepoLink{fmt::format("{}/dl/SHA256SUMS.txt?version={}", k_site_root, version), false};
  // The release page and checksums are answered above this test, so they also resolve for the
  // running version: with ours at 1.9.1, "release:1.9.1" gives a link but "setup:1.9.1" is
  // refused.
  if (!is_newer_than_ours(version)) return std::unexpected(invalid_release());
  if (kind == "setup") {
    return RepoLink{fmt::format("{}/dl/{}?version={}", k_site_root, "quillon-installer-setup.exe", version), false};
  }
  if (kind == "portable") {
    return RepoLink{fmt::format("{}/dl/{}?version={}", k_site_root, "quillon-installer.exe", version), false};
  }
  return std::unexpected(invalid_release());
}

}  // namespace

bool is_release_version(std::string_view text) {
  int parts = 0;
  for (;;) {
    const auto dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    // Five digits reach at most 99999, so the parse cannot overflow and the 65535 limit can be
    // tested afterwards. "1.02.3" fails on its leading zero and "1..3" on its empty part.
    if (part.empty() || part.size() > 5 || (part.size() > 1 && part.front() == '0')) return false;
    unsigned value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The end check refuses trailing characters: "3a" parses as 3 but stops before the "a".
    if (error != std::errc() || end != part.data() + part.size() || value > 65535) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 3;
}

Result<RepoLink> resolve_repo_link(std::string_view target) {
  if (target == "repo") return RepoLink{std::string(k_repo_page), true};
  if (target == "issues") return RepoLink{fmt::format("{}/issues", k_repo_page), true};
  if (target == "releases") return RepoLink{fmt::format("{}/releases/latest", k_repo_page), true};
  if (target == "website") {
    // Picking between two marker words reveals the current language.
    const bool english = pick_text("zh", "en") == "en";
    return RepoLink{english ? fmt::format("{}/en/", k_site_root) : std::string(k_site_root), true};
  }
  if (target.starts_with(k_download_prefix)) return resolve_download_link(target.substr(k_download_prefix.size()));
  return std::unexpected(new_cmd_error("BAD_URL", pick(k_unknown_target), target));
}

Result<void> open_link_in_browser(std::string_view url) { return open_https_url(url); }

}  // namespace qn::cmds
