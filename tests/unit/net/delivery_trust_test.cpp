/*
 * Checks the rules that decide from where a store package may be downloaded.
 * is_trusted_delivery_host judges a bare host, check_store_redirect judges the next hop of a
 * chain, and validate_delivery_url turns a received text into a URL to request and a shorter one
 * to display. The tests are tables over hosts put together from the constants below. Error
 * messages depend on a language switch that is set outside the calls, so a test that compares them
 * sets it first.
 */
#include "net/delivery_trust.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/ui_language.hpp"
#include "net/service_hosts.hpp"

namespace qn::net {
namespace {

// These strings are initialised from top to bottom, and the four suffixes are built from
// k_download, so it has to stay above them. A test host is a label put directly in front of a
// suffix.
const std::string k_domain(k_store_delivery_domain);
const std::string k_download(k_store_download_host);
const std::string k_plain1 = std::string(k_plain_http_marker_1) + k_download;  // plain-HTTP family suffix 1
const std::string k_plain2 = std::string(k_plain_http_marker_2) + k_download;
const std::string k_secure1 = std::string(k_https_marker_1) + k_download;
const std::string k_secure2 = std::string(k_https_marker_2) + k_download;

TEST(TrustedDeliveryHost, Table) {
  struct Case {
    std::string host;
    bool trusted;
  };
  // The domain has to end the host and follow a dot, so a longer name that merely contains it is
  // refused. An underscore, a letter outside ASCII or a port also makes the text unacceptable as a
  // host.
  const std::vector<Case> cases = {
      {"edge1." + k_domain, true},
      {"  EDGE1." + fmt::format("{}", k_domain) + " \t", true},  // case and blanks are ignored
      {k_download, true},
      {"a.b.c." + k_domain, true},
      {k_domain, false},                    // the domain itself is no host inside it
      {"edge1" + k_domain, false},          // no dot before the domain
      {"edge_1." + k_domain, false},
      {"edge1." + k_domain + ":443", false},
      {"édge." + k_domain, false},
      {"edge1." + k_domain + ".evil.invalid", false},
      {"x" + k_plain1, false},              // a plain-HTTP family host, even over HTTPS
      {"x" + k_plain2, false},
      {"x" + k_secure1, true},
      {"x" + k_secure2, true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_trusted_delivery_host(c.host), c.trusted) << c.host;
}

TEST(StoreRedirect, Table) {
  const std::string trusted = "https://edge2." + k_domain + "/file";
  const std::vector<std::string> none;
  struct Case {
    std::string next;
    // Counts the requests already made, the first one included. A value of 1 therefore means the
    // first redirect is being judged, and 5 means four have been followed and a fifth is refused.
    size_t already_requested;
    std::optional<std::string> stop;
  };
  // A user name without a password already counts as credentials. An explicit port 443 equals the
  // default and passes, while 8443 is refused even on a trusted host. Text that is no URL gets the
  // same answer as an untrusted target.
  const std::vector<Case> cases = {
      {trusted, 1, std::nullopt},  // the first redirect
      {trusted, 4, std::nullopt},  // the fourth
      {trusted, 5, "too many redirects"},
      {"https://user:pw@edge2." + k_domain + "/f", 1, "redirect URL contains credentials"},
      {"https://user@edge2." + k_domain + "/f", 1, "redirect URL contains credentials"},
      {"https://edge2." + k_domain + ":443/f", 1, std::nullopt},
      {"https://edge2." + k_domain + ":8443/f", 1, "untrusted Microsoft Store redirect target"},
      {"http://edge2." + k_domain + "/f", 1, "untrusted Microsoft Store redirect target"},
      {"https://mirror.ostrel.invalid/f", 1, "untrusted Microsoft Store redirect target"},
      {"https://x" + k_plain1 + "/f", 1, "untrusted Microsoft Store redirect target"},
      {"not a url", 1, "untrusted Microsoft Store redirect target"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> previous(c.already_requested, "https://edge0." + k_domain + "/start");
    EXPECT_EQ(check_store_redirect({.next = c.next, .previous = previous}), c.stop) << c.next << " " << c.already_requested;
  }
}

// The code field selects what is compared: when it is empty, url and display; otherwise code,
// message and hint. The remaining fields are left empty in the table.
struct UrlCase {
  std::string text;
  std::string code;  // empty: accepted
  std::string message;
  std::string hint;
  std::string url;
  std::string display;
};

TEST(ValidateDeliveryUrl, Table) {
  // Selects the English messages that the table expects; false selects the Chinese ones.
  store_ui_language(true);
  const std::string untrusted = "Rejected untrusted Microsoft Store host or non-HTTPS URL";
  // The request URL keeps its query and fragment, while the display URL ends at the path, so
  // "?sig=abc" is not shown. A port is dropped when plain HTTP is mapped (8080 in the first case),
  // but on an https URL a port other than 443 leads to refusal. A refused host is given as the
  // hint; refused credentials leave the hint empty, so they are not repeated.
  const std::vector<UrlCase> cases = {
      // Plain HTTP on a plain-HTTP family host: mapped to HTTPS, port dropped, query kept.
      {"  http://edge7" + k_plain1 + ":8080/pkg/Q.msix?sig=abc  ", "", "", "", "https://edge7" + k_secure1 + "/pkg/Q.msix?sig=abc",
       "https://edge7" + k_secure1 + "/pkg/Q.msix"},
      {"http://a-1" + k_plain2 + "/f", "", "", "", "https://a-1" + k_secure2 + "/f", "https://a-1" + k_secure2 + "/f"},
      {"https://EDGE7" + k_plain1 + "/f", "", "", "", "https://edge7" + k_secure1 + "/f", "https://edge7" + k_secure1 + "/f"},
      // Two labels before the suffix, or no prefix at all: not mapped, then refused.
      {"http://a.b" + k_plain1 + "/f", "STORE_UNTRUSTED_HOST", untrusted, "a.b" + k_plain1, "", ""},
      {"http://" + k_plain1.substr(1) + "/f", "STORE_UNTRUSTED_HOST", untrusted, k_plain1.substr(1), "", ""},
      // Another scheme is never mapped.
      {"ftp://edge7" + k_plain1 + "/f", "STORE_UNTRUSTED_HOST", untrusted, "edge7" + k_plain1, "", ""},
      {"https://edge1." + k_domain + "/f/Q.msix?a=1#frag", "", "", "", "https://edge1." + k_domain + "/f/Q.msix?a=1#frag",
       "https://edge1." + k_domain + "/f/Q.msix"},
      {"https://Edge1." + k_domain + ":443/f", "", "", "", "https://edge1." + k_domain + "/f", "https://edge1." + k_domain + "/f"},
      {"https://edge1." + k_domain + ":8443/f", "STORE_UNTRUSTED_HOST", untrusted, "edge1." + k_domain, "", ""},
      {"http://edge1." + k_domain + "/f", "STORE_UNTRUSTED_HOST", untrusted, "edge1." + k_domain, "", ""},
      {"https://mirror.ostrel.invalid/f", "STORE_UNTRUSTED_HOST", untrusted, "mirror.ostrel.invalid", "", ""},
      // Credentials come before every host rule.
      {"https://u:p@edge1." + k_domain + "/f", "STORE_BAD_URL", "Download URL with credentials rejected", "", "", ""},
      {"http://u:p@mirror.invalid/f", "STORE_BAD_URL", "Download URL with credentials rejected", "", "", ""},
      {"file:///packages/Q.msix", "STORE_BAD_URL", "Missing download host", "", "", ""},
  };
  for (const auto& c : cases) {
    auto result = validate_delivery_url(c.text);
    if (c.code.empty()) {
      ASSERT_TRUE(result) << c.text << ": " << result.error().code << " " << result.error().hint;
      EXPECT_EQ(result->url, c.url);
      EXPECT_EQ(result->display_url, c.display);
    } else {
      ASSERT_FALSE(result) << c.text;
      // Compares the whole error at once, so a hint that should be empty is checked too.
      EXPECT_EQ(result.error(), (CmdError{c.code, c.message, c.hint})) << c.text;
    }
  }
}

TEST(ValidateDeliveryUrl, UnparsableTextsCarryTheParsersError) {
  store_ui_language(true);
  for (const char* text : {"", "   ", "/relative/path", "relative/path", "https://"}) {
    auto result = validate_delivery_url(text);
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error().code, "STORE_BAD_URL") << text;
    EXPECT_EQ(result.error().message, "Microsoft SFS returned an invalid download URL") << text;
    EXPECT_FALSE(result.error().hint.empty()) << text;
  }
  // Nothing here switches the language back, so a later test that compares English text has to set
  // it itself.
  store_ui_language(false);
  auto chinese = validate_delivery_url("https://u:p@edge1." + k_domain + "/f");
  ASSERT_FALSE(chinese);
  EXPECT_EQ(chinese.error().message, "拒绝包含凭据的下载地址");
}

}  // namespace
}  // namespace qn::net
