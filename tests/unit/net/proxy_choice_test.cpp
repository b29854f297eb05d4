/*
 * Checks which proxy is chosen for a scheme and host, and how the sources of that choice are read.
 * The table passes its sources in as plain values and needs no machine; the reading test fills the
 * process environment and a simulated registry first. The last test pins the two exclusion
 * matchers, whose rules differ.
 */
#include "net/proxy_choice.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "support/sim_machine.hpp"
#include "support/test_tls.hpp"

namespace qn::net {
namespace {

TEST(ProxyChoice, EnvironmentFirstThenInternetSettings) {
  struct Case {
    ProxySources sources;
    std::string scheme, host;
    std::optional<std::string> proxy;
  };
  ProxySources none;
  ProxySources env;
  env.env.https_proxy = "http://tls.proxy:3128";
  env.env.http_proxy = "plain.proxy:8080";
  // A leading dot covers the domain and its subdomains: inner.invalid and x.inner.invalid go
  // direct, while notinner.invalid still gets the proxy.
  env.env.no_proxy = "skip.invalid, .inner.invalid";
  // Enabled, yet no row expects sys.proxy:1: the environment wins, and a host excluded by no_proxy
  // goes direct instead of falling back to these settings.
  env.system = {.enabled = true, .server = "sys.proxy:1", .override_list = ""};
  ProxySources all;
  all.env.all_proxy = "socks5://all.proxy:1080";
  ProxySources star;
  star.env.all_proxy = "all.proxy:1";
  star.env.no_proxy = "*";
  ProxySources system;
  system.system = {.enabled = true, .server = "http=web.proxy:80;https=secure.proxy:443", .override_list = "*.corp.invalid;<local>"};
  ProxySources single = system;
  single.system.server = "one.proxy:8888";
  ProxySources disabled = system;
  disabled.system.enabled = false;

  const std::vector<Case> cases = {
      {none, "https", "a.invalid", std::nullopt},
      {env, "https", "a.invalid", "http://tls.proxy:3128"},
      {env, "http", "a.invalid", "plain.proxy:8080"},
      {env, "https", "SKIP.invalid", std::nullopt},
      {env, "https", "x.inner.invalid", std::nullopt},
      {env, "https", "inner.invalid", std::nullopt},
      {env, "https", "notinner.invalid", "http://tls.proxy:3128"},
      {all, "https", "a.invalid", "socks5://all.proxy:1080"},
      {all, "http", "a.invalid", "socks5://all.proxy:1080"},
      {star, "https", "a.invalid", std::nullopt},
      {system, "https", "a.invalid", "http://secure.proxy:443"},
      {system, "http", "a.invalid", "http://web.proxy:80"},
      {system, "https", "db.corp.invalid", std::nullopt},
      {system, "https", "intranet", std::nullopt},  // <local>: no dot
      {single, "https", "a.invalid", "http://one.proxy:8888"},
      {disabled, "https", "a.invalid", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_proxy(c.sources, c.scheme, c.host), c.proxy) << c.scheme << "://" << c.host;
}

TEST(ProxyChoice, ReadsBothLetterCasesAndTheUsersSettings) {
  test::SimMachine machine;
  machine.enter();
  test::clear_proxy_environment();
  ::setenv("HTTP_PROXY", "upper.proxy:1", 1);  // libcurl itself would ignore this one
  ::setenv("https_proxy", "lower.proxy:2", 1);
  ::setenv("HTTPS_PROXY", "upper.proxy:2", 1);
  ::setenv("ALL_PROXY", "", 1);  // empty counts as unset
  ::setenv("NO_PROXY", "x.invalid", 1);
  const std::string key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  machine.winsim({"reg-set", key, "ProxyEnable", "REG_DWORD", "1"});
  // The padding must be trimmed, or the server would not equal sys.proxy:3 below.
  machine.winsim({"reg-set", key, "ProxyServer", "REG_SZ", " sys.proxy:3 "});
  machine.winsim({"reg-set", key, "ProxyOverride", "REG_SZ", "<local>"});
  const auto sources = read_proxy_sources();
  EXPECT_EQ(sources.env.http_proxy, "upper.proxy:1");
  EXPECT_EQ(sources.env.https_proxy, "lower.proxy:2");
  EXPECT_EQ(sources.env.all_proxy, std::nullopt);
  EXPECT_EQ(sources.env.no_proxy, "x.invalid");
  EXPECT_TRUE(sources.system.enabled);
  EXPECT_EQ(sources.system.server, "sys.proxy:3");
  EXPECT_EQ(sources.system.override_list, "<local>");
  // setenv changes the whole process, so later tests would see these proxies. The checks above are
  // EXPECT_, which continue after a failure, so this line is still reached.
  test::clear_proxy_environment();
}

TEST(ProxyChoice, OverridePatterns) {
  EXPECT_TRUE(proxy_override_matches("10.*;*.corp.invalid", "10.1.2.3"));
  EXPECT_TRUE(proxy_override_matches("10.*;*.corp.invalid", "A.CORP.invalid"));
  // The pattern needs a label before the dot, so the bare domain is not covered, unlike a dotted
  // no_proxy entry.
  EXPECT_FALSE(proxy_override_matches("10.*;*.corp.invalid", "corp.invalid"));
  EXPECT_FALSE(proxy_override_matches("<local>", "a.invalid"));
  EXPECT_TRUE(no_proxy_matches("[::1]", "[::1]"));
  EXPECT_TRUE(no_proxy_matches("*.b.invalid", "a.b.invalid"));
  // The host ends in the text b.invalid, but a match must begin at a label boundary.
  EXPECT_FALSE(no_proxy_matches("b.invalid", "ab.invalid"));
}

}  // namespace
}  // namespace qn::net
