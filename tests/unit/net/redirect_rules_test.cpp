/*
 * Pins the rules for following a redirect: whether the next address may be requested at all, which
 * statuses count as redirects, and whether the method survives the hop.
 */
#include "net/redirect_rules.hpp"

#include <gtest/gtest.h>

namespace qn::net {
namespace {

TEST(DownloadRedirect, Table) {
  struct Case {
    std::string next;
    // Includes the starting address, so the tenth redirect is checked with 10 entries and passes,
    // and the eleventh, with 11, is stopped.
    size_t previous;  // addresses already requested
    std::string current_scheme;
    std::optional<std::string> stop;
  };
  const std::vector<Case> cases = {
      {"https://b.invalid/x", 1, "https", std::nullopt},
      {"https://b.invalid/x", 10, "https", std::nullopt},  // the tenth redirect
      {"https://b.invalid/x", 11, "https", "too many redirects"},
      {"http://b.invalid/x", 1, "http", std::nullopt},
      {"https://b.invalid/x", 1, "http", std::nullopt},
      {"http://b.invalid/x", 1, "https", "redirect from https to http"},
      {"ftp://b.invalid/x", 1, "https", "redirect to a scheme other than http or https"},
      {"file:///etc/passwd", 1, "https", "invalid redirect target"},
      {"::::", 1, "https", "invalid redirect target"},
  };
  for (const auto& c : cases) {
    // Repeats one address, since only the length of the list and the scheme of its entries vary
    // between rows.
    const std::vector<std::string> previous(c.previous, c.current_scheme + "://a.invalid/start");
    EXPECT_EQ(check_download_redirect({.next = c.next, .previous = previous}), c.stop) << c.next << " " << c.previous;
  }
}

TEST(DownloadRedirect, MethodOfTheNextHop) {
  EXPECT_TRUE(redirect_keeps_method(302, "GET"));
  EXPECT_FALSE(redirect_keeps_method(302, "POST"));
  EXPECT_FALSE(redirect_keeps_method(301, "POST"));
  // 303 turns POST into another method but leaves HEAD alone; 307 and 308 keep even POST.
  EXPECT_FALSE(redirect_keeps_method(303, "POST"));
  EXPECT_TRUE(redirect_keeps_method(303, "HEAD"));
  EXPECT_TRUE(redirect_keeps_method(307, "POST"));
  EXPECT_TRUE(redirect_keeps_method(308, "POST"));
  for (long status : {301L, 302L, 303L, 307L, 308L}) EXPECT_TRUE(is_redirect_status(status));
  // 300, 304 and 305 are 3xx codes too, so testing the range 300 to 399 would be wrong.
  for (long status : {200L, 300L, 304L, 305L, 404L}) EXPECT_FALSE(is_redirect_status(status));
}

}  // namespace
}  // namespace qn::net
