/*
 * Checks how link targets become addresses, which version texts are accepted and that only HTTPS
 * is opened. A target is a fixed word or has the form download:kind:version. Website address and
 * messages depend on the stored interface language, so the tests that need one set it first.
 */
#include "cmds/repo_links.hpp"

#include <gtest/gtest.h>

#include "core/ui_language.hpp"

namespace qn::cmds {
namespace {

// One target with either its address or its refusal; the message and hint are read only when url
// is empty.
struct LinkCase {
  std::string target;
  std::string url;  // empty: refused
  std::string message;
  std::string hint;
};

TEST(RepoLinks, TargetsAndRefusals) {
  store_ui_language(true);
  const std::string repo = "https://git.vemnu.invalid/vemnu/quillon-installer";
  const std::string site = "https://quillon.invalid";
  const std::vector<LinkCase> cases = {
      {"repo", repo, "", ""},
      {"issues", repo + "/issues", "", ""},
      {"releases", repo + "/releases/latest", "", ""},
      {"website", site + "/en/", "", ""},
      {"download:release:2.0.0", repo + "/releases/tag/v2.0.0", "", ""},
      {"download:release:1.0.0", repo + "/releases/tag/v1.0.0", "", ""},
      {"download:checksums:1.0.0", site + "/dl/SHA256SUMS.txt?version=1.0.0", "", ""},
      {"download:setup:1.10.0", site + "/dl/quillon-installer-setup.exe?version=1.10.0", "", ""},
      {"download:portable:2.0.0", site + "/dl/quillon-installer.exe?version=2.0.0", "", ""},
      {"Repo", "", "Unknown link target", "Repo"},
      {"", "", "Unknown link target", ""},
      {"download:setup:1.9.1", "", "Invalid installer release", ""},
      {"download:portable:1.9.0", "", "Invalid installer release", ""},
      {"download:release:1.2", "", "Invalid installer release", ""},
      {"download:release:01.2.3", "", "Invalid installer release", ""},
      {"download:release:1.2.65536", "", "Invalid installer release", ""},
      {"download:release:1.2.3.4", "", "Invalid installer release", ""},
      {"download:release", "", "Invalid installer release", ""},
      {"download:other:3.0.0", "", "Invalid installer release", ""},
      {"download:setup:2.0.0:x", "", "Invalid installer release", ""},
  };
  for (const auto& c : cases) {
    auto link = resolve_repo_link(c.target);
    if (c.url.empty()) {
      ASSERT_FALSE(link) << c.target;
      EXPECT_EQ(link.error().code, "BAD_URL") << c.target;
      EXPECT_EQ(link.error().message, c.message) << c.target;
      // An unknown target is repeated in the hint, while a bad release leaves the hint empty.
      EXPECT_EQ(link.error().hint, c.hint) << c.target;
    } else {
      ASSERT_TRUE(link) << c.target << ": " << link.error().message;
      EXPECT_EQ(link->url, c.url) << c.target;
      // Links to the project and its website are marked for the log, downloads are not.
      EXPECT_EQ(link->logged, !c.target.starts_with("download:")) << c.target;
    }
  }
}

// The other language has no "/en/" in the website address and gives its own message text. Tests
// that expect English store it again themselves.
TEST(RepoLinks, TheWebsiteFollowsTheLanguage) {
  store_ui_language(false);
  EXPECT_EQ(resolve_repo_link("website")->url, "https://quillon.invalid");
  EXPECT_EQ(resolve_repo_link("Repo").error().message, "未知的链接类型");
}

// Exactly three parts of digits, each at most 65535 and without leading zeros. "0" alone is fine,
// "03" is not, and signs or blanks are not skipped.
TEST(RepoLinks, ReleaseVersionSyntax) {
  for (const char* good : {"0.0.0", "1.9.1", "65535.0.10"}) EXPECT_TRUE(is_release_version(good)) << good;
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "1..3", "1.2.03", "1.2.+3", "1.2.-3", " 1.2.3", "1.2.3 ", "v1.2.3",
                          "1.2.65536", "1.2.x"}) {
    EXPECT_FALSE(is_release_version(bad)) << bad;
  }
}

TEST(RepoLinks, OnlyHttpsIsOpened) {
  store_ui_language(true);
  // No simulated machine is set up in this test, so it uses an address that is refused.
  auto opened = open_link_in_browser("http://quillon.invalid");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, "BAD_URL");
  EXPECT_EQ(opened.error().message, "Only HTTPS URLs are allowed");
}

}  // namespace
}  // namespace qn::cmds
