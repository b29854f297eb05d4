/*
 * Checks that a URL splits into parts, resolves references against itself, and has a display form
 * that leaves secrets out.
 */
#include "net/url.hpp"

#include <gtest/gtest.h>

namespace qn::net {
namespace {

TEST(Url, PartsJoinAndDisplay) {
  auto url = Url::parse("https://User:Pw@Host.Example.invalid:8443/a/b?q=1#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->user(), "User");
  EXPECT_EQ(url->password(), "Pw");
  EXPECT_EQ(url->port(), "8443");
  EXPECT_EQ(url->path(), "/a/b");
  EXPECT_EQ(url->query(), "q=1");
  EXPECT_EQ(url->display(), "https://host.example.invalid:8443/a/b");  // never credentials or query

  // The last segment of /a/b is dropped and .. climbs from /a/ to the root, giving /c. The query
  // is replaced and the fragment lost, but credentials stay.
  auto joined = url->join("../c?x=2");
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->text(), "https://User:Pw@Host.Example.invalid:8443/c?x=2");
  auto absolute = url->join("http://other.invalid/d");
  ASSERT_TRUE(absolute);
  EXPECT_EQ(absolute->text(), "http://other.invalid/d");

  // The text omits a default port, while port() still reports it.
  auto default_port = Url::parse("https://h.invalid:443/p");
  ASSERT_TRUE(default_port);
  EXPECT_EQ(default_port->text(), "https://h.invalid/p");
  EXPECT_EQ(default_port->port(), "443");

  EXPECT_FALSE(Url::parse("no scheme/path"));
  EXPECT_FALSE(Url::parse(""));
  EXPECT_EQ(host_for_display("https://A.invalid/x?secret=1"), "a.invalid");
}

}  // namespace
}  // namespace qn::net
