/*
 * Checks which name a request makes the client look up, and that a name without a route fails
 * instead of going to the system resolver. The table test calls name_looked_up directly. The
 * UnroutedNames tests send real requests to a local TLS server, whose request count shows what got
 * through.
 */
#include "net/curl_name_lookup.hpp"

#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "net/curl_client.hpp"
#include "unit/sources/source_world.hpp"

namespace qn::net {
namespace {

TEST(CurlNameLookup, TheNameLookedUpIsTheProxysTheRoutesOrTheHosts) {
  // A route reads host, port, target host, target port. The brackets keep the colons of an IPv6
  // target apart from the separators.
  const std::vector<std::string> routes = {"routed.invalid:443:127.0.0.1:8443", "v6.invalid:443:[::1]:8443"};
  struct Case {
    std::string host, port;
    std::optional<std::string> proxy;
    std::string looked_up;
  };
  // A proxy that is not empty wins, then a route, then the host itself. A route must match the
  // port too, so routed.invalid on port 80 misses the route for 443 and is looked up by its own
  // name. Host case is ignored, and brackets, proxy scheme, credentials and port are stripped from
  // the result.
  const Case cases[] = {
      {"routed.invalid", "443", std::nullopt, "127.0.0.1"},
      {"ROUTED.invalid", "443", std::nullopt, "127.0.0.1"},
      {"routed.invalid", "80", std::nullopt, "routed.invalid"},
      {"v6.invalid", "443", std::nullopt, "::1"},
      {"other.invalid", "443", std::nullopt, "other.invalid"},
      {"[::1]", "443", std::nullopt, "::1"},
      {"routed.invalid", "443", std::string(""), "127.0.0.1"},
      {"routed.invalid", "443", std::string("http://proxy.invalid:3128"), "proxy.invalid"},
      {"routed.invalid", "443", std::string("user:pw@[::1]:3128"), "::1"},
      {"routed.invalid", "443", std::string("10.0.0.1:3128"), "10.0.0.1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name_looked_up({c.host, c.port, c.proxy, routes}), c.looked_up) << c.host << ":" << c.port;
  }
  for (const char* literal : {"127.0.0.1", "::1", "[::1]", "10.0.0.1"}) EXPECT_TRUE(is_address_literal(literal)) << literal;
  // "127.1" is a short form that some resolvers accept as an address, but it does not count as a
  // literal. Brackets do not turn a name into one either.
  for (const char* name : {"localhost", "127.1", "routed.invalid", "", "[localhost]"}) {
    EXPECT_FALSE(is_address_literal(name)) << name;
  }
}

// "localhost" is a name the system resolver answers from its own files, without a query, so
// a lookup that reached it would succeed here and the server would see the request.
class UnroutedNames : public ::testing::Test {
 protected:
  // The certificate is made for localhost too, so a request that wrongly got there would not be
  // hidden by a name mismatch.
  UnroutedNames() : tls_({"localhost", "routed.invalid"}), server_(tls_) {
    machine_.enter();
    test::clear_proxy_environment();
    server_.server().Get("/x", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("x", "text/plain");
    });
    server_.start();
    // localhost is left out of the routed names on purpose. The port is known only once the server
    // has started, so this comes last.
    test::write_network_json(machine_.root(), {"routed.invalid"}, server_.port(), tls_.ca_file());
  }
  ~UnroutedNames() override { test::clear_proxy_environment(); }

  std::expected<HttpResponse, std::string> get(const std::string& url) {
    auto client = make_curl_client(CurlClientConfig{});
    EXPECT_TRUE(client) << client.error();
    HttpRequest request;
    request.url = url;
    return (*client)->fetch(request, k_document_cap);
  }

  // Members are built in this order and destroyed in reverse. server_ is constructed from tls_, so
  // tls_ has to stand before it.
  test::SimMachine machine_;
  test::TestTls tls_;
  test::TlsServer server_;
};

TEST_F(UnroutedNames, FailAsUnknownNamesWithoutReachingTheResolver) {
  // This request proves that the server, the route and the certificate work, so the failure below
  // can be put down to the name alone.
  auto routed = get("https://routed.invalid/x");
  ASSERT_TRUE(routed) << routed.error();
  EXPECT_EQ(routed->body, "x");

  auto unrouted = get(fmt::format("https://localhost:{}/x", server_.port()));
  ASSERT_FALSE(unrouted);
  EXPECT_EQ(unrouted.error(), "request to localhost failed: Couldn't resolve host name: Could not resolve host: localhost");
  EXPECT_EQ(server_.requests(), 1) << "only the routed request arrived";
}

TEST_F(UnroutedNames, AProxyNamedByAnUnroutedNameFailsAsAnUnknownProxy) {
  ::setenv("HTTPS_PROXY", fmt::format("http://localhost:{}", server_.port()).c_str(), 1);
  // The target has a route, but with a proxy set it is the proxy's name that must be looked up,
  // and that one has none.
  auto proxied = get("https://routed.invalid/x");
  ASSERT_FALSE(proxied);
  EXPECT_EQ(proxied.error(), "request to routed.invalid failed: Couldn't resolve proxy name: Couldn't resolve proxy 'localhost'");
  EXPECT_EQ(server_.requests(), 0);
}

}  // namespace
}  // namespace qn::net
