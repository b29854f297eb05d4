/*
 * Drives the shared HTTP clients over real TLS against local servers. SourceWorld supplies the
 * server and the routing that leads public host names to it; a test registers its handlers, calls
 * start(), and then sends requests through get(), fetch() or open(). The tests cover redirects,
 * headers, certificate checks, time limits, streamed reads, reuse of connections and proxies.
 * Handlers run on server threads, so what they share with a test is atomic or locked. A test that
 * holds a handler back releases it before it ends.
 */
#include "net/http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/text_util.hpp"
#include "net/build_once.hpp"
#include "unit/sources/source_world.hpp"

namespace qn::net {
namespace {

using namespace std::chrono_literals;
using test::SourceWorld;
using ::testing::HasSubstr;
using ::testing::Not;

std::string cdn(std::string_view path) { return fmt::format("https://{}{}", k_vendor_cdn_host, path); }

std::expected<HttpResponse, std::string> get(ClientKind kind, const std::string& url) {
  auto client = shared_client(kind);
  EXPECT_TRUE(client.has_value());
  HttpRequest request;
  request.url = url;
  return (*client)->fetch(request, k_document_cap);
}

// /hop/N answers with a redirect to /hop/N-1 on the host named by ?to=; /hop/0 with "arrived".
void serve_redirect_chain(SourceWorld& world) {
  // A request for /hop/N causes exactly N redirects: /hop/2 leads to /hop/1 and then to /hop/0,
  // which answers. The tests use N directly as the number of redirects.
  world.http().Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    const int left = std::stoi(request.matches[1]);
    if (left == 0) return response.set_content("arrived at " + test::host_of(request), "text/plain");
    // The target host is passed on in the query, so after the first hop the chain stays on that
    // host. Without ?to= it stays on the host that was asked.
    const std::string to = request.has_param("to") ? request.get_param_value("to") : test::host_of(request);
    response.status = 302;
    response.set_header("Location", fmt::format("https://{}/hop/{}?to={}", to, left - 1, to));
  });
}

TEST(HttpClients, DownloadClientFollowsRelativeAndAbsoluteRedirects) {
  SourceWorld world;
  world.http().Get("/a", [](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    // A relative target replaces the last path segment, so /a leads to /b?step=2 on the same host.
    // The next hop then changes the host with an absolute URL.
    response.set_header("Location", "b?step=2");
  });
  world.http().Get("/b", [](const httplib::Request&, httplib::Response& response) {
    response.status = 301;
    response.set_header("Location", "https://" + test::mirror_host() + "/c");
  });
  world.http().Get("/c", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content("done on " + test::host_of(request), "text/plain");
  });
  world.start();

  auto response = get(ClientKind::download, cdn("/a"));
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->head.status, 200);
  EXPECT_EQ(response->body, "done on " + test::mirror_host());
  // The head reports the URL that answered last, not the one that was requested.
  EXPECT_EQ(response->head.final_url, "https://" + test::mirror_host() + "/c");
}

TEST(HttpClients, DownloadAndApiClientsFollowAtMostTenRedirects) {
  SourceWorld world;
  serve_redirect_chain(world);
  world.start();
  for (auto kind : {ClientKind::download, ClientKind::store_api}) {
    // Ten redirects mean eleven requests, the last of which gets the body. The eleventh redirect
    // is the first to be refused.
    auto ten = get(kind, cdn("/hop/10"));
    ASSERT_TRUE(ten) << ten.error();
    EXPECT_EQ(ten->body, "arrived at " + std::string(k_vendor_cdn_host));
    auto eleven = get(kind, cdn("/hop/11"));
    ASSERT_FALSE(eleven);
    EXPECT_THAT(eleven.error(), HasSubstr("too many redirects"));
  }
}

TEST(HttpClients, DownloadClientRefusesHttpsToHttpWithoutEchoingTheTarget) {
  SourceWorld world;
  world.http().Get("/down", [](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    // The target carries a made-up token in its query. The error has to name the kind of change
    // only, because repeating the URL would put such a value into messages and logs.
    response.set_header("Location", "http://" + test::mirror_host() + "/x?token=secret");
  });
  world.http().Get("/ftp", [](const httplib::Request&, httplib::Response& response) {
    response.status = 307;
    response.set_header("Location", "ftp://" + test::mirror_host() + "/x");
  });
  world.start();
  auto down = get(ClientKind::download, cdn("/down"));
  ASSERT_FALSE(down);
  EXPECT_THAT(down.error(), HasSubstr("redirect from https to http"));
  EXPECT_THAT(down.error(), Not(HasSubstr("secret")));
  EXPECT_THAT(down.error(), Not(HasSubstr(test::mirror_host())));
  auto ftp = get(ClientKind::download, cdn("/ftp"));
  ASSERT_FALSE(ftp);
  // This has its own wording, so a change to a foreign scheme can be told from the step down to
  // plain HTTP.
  EXPECT_THAT(ftp.error(), HasSubstr("scheme other than http or https"));
}

TEST(HttpClients, StoreDeliveryClientFollowsFourTrustedRedirectsOnly) {
  SourceWorld world;
  serve_redirect_chain(world);
  world.start();
  const std::string edge = test::trusted_edge_host();
  auto four = get(ClientKind::store_delivery, fmt::format("https://{}/hop/4?to={}", edge, edge));
  ASSERT_TRUE(four) << four.error();
  EXPECT_EQ(four->body, "arrived at " + edge);
  // When the fifth redirect arrives, five requests have been made: the first one and the four
  // followed redirects. That is the count at which check_store_redirect answers "too many
  // redirects".
  auto five = get(ClientKind::store_delivery, fmt::format("https://{}/hop/5?to={}", edge, edge));
  ASSERT_FALSE(five);
  EXPECT_THAT(five.error(), HasSubstr("too many redirects"));

  // An untrusted host, a plain-HTTP family host and another port are all refused.
  for (const std::string& to : {test::mirror_host(), test::plain_family_host(), edge + ":8443"}) {
    // The host asked first is trusted, so the refusal concerns the redirect target alone. The
    // target's path would be /hop/0, and its absence from the error shows that the URL is not
    // repeated.
    auto refused = get(ClientKind::store_delivery, fmt::format("https://{}/hop/1?to={}", edge, to));
    ASSERT_FALSE(refused) << to;
    EXPECT_THAT(refused.error(), HasSubstr("untrusted Microsoft Store redirect target"));
    EXPECT_THAT(refused.error(), Not(HasSubstr("/hop/0")));
  }
  // The download client has no host rule.
  auto mirrored = get(ClientKind::download, fmt::format("https://{}/hop/1?to={}", edge, test::mirror_host()));
  ASSERT_TRUE(mirrored) << mirrored.error();
}

TEST(HttpClients, HeadersOfEachClient) {
  SourceWorld world;
  world.http().Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
    // httplib gives an empty string for a missing header, so empty brackets in the echoed text
    // mean that the header was not sent.
    response.set_content(fmt::format("ua=[{}] accept=[{}] encoding=[{}]", request.get_header_value("User-Agent"),
                                     request.get_header_value("Accept"), request.get_header_value("Accept-Encoding")),
                         "text/plain");
  });
  world.http().Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(fmt::format("type=[{}] body=[{}]", request.get_header_value("Content-Type"), request.body),
                         "text/plain");
  });
  world.start();
  auto api = get(ClientKind::store_api, cdn("/echo"));
  ASSERT_TRUE(api) << api.error();
  // Only the store API client names itself; the two clients that fetch files send no User-Agent.
  // None of the three asks for a compressed body.
  EXPECT_EQ(api->body, "ua=[quillon-installer/1.9.1] accept=[*/*] encoding=[]");
  for (auto kind : {ClientKind::download, ClientKind::store_delivery}) {
    auto plain = get(kind, fmt::format("https://{}/echo", test::trusted_edge_host()));
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->body, "ua=[] accept=[*/*] encoding=[]");
  }
  HttpRequest post;
  post.method = "POST";
  post.url = cdn("/echo");
  post.headers = {{"Content-Type", "application/json"}};
  post.body = R"({"a":1})";
  auto posted = (*shared_client(ClientKind::store_api))->fetch(post, k_document_cap);
  ASSERT_TRUE(posted) << posted.error();
  EXPECT_EQ(posted->body, R"(type=[application/json] body=[{"a":1}])");
}

TEST(HttpClients, TlsIsAlwaysVerified) {
  SourceWorld world;
  world.http().Get("/x", [](const httplib::Request&, httplib::Response& response) { response.set_content("x", "text/plain"); });
  world.start();
  // Another CA in the routing file: the server's certificate no longer verifies.
  test::TestTls other({"unrelated.invalid"});
  // Hosts and port stay as they were and the server keeps running, so the CA file is all that
  // differs from a request that would succeed.
  test::write_network_json(world.machine().root(), test::world_hosts(), world.server().port(), other.ca_file());
  auto untrusted = get(ClientKind::download, cdn("/x"));
  ASSERT_FALSE(untrusted);
  EXPECT_THAT(untrusted.error(), HasSubstr(std::string(k_vendor_cdn_host)));
  // The right CA but a name the certificate does not hold.
  test::write_network_json(world.machine().root(), {"not-in-cert.invalid"}, world.server().port(), world.tls().ca_file());
  EXPECT_FALSE(get(ClientKind::download, "https://not-in-cert.invalid/x"));
}

// Answers `path` with "late" once `release` is set, or after `rounds` waits of 20 ms.
void serve_late(SourceWorld& world, const std::string& path, std::atomic<bool>& release, int rounds) {
  world.http().Get(path, [&release, rounds](const httplib::Request&, httplib::Response& response) {
    // The number of rounds bounds the wait even if nobody sets the flag: 100 rounds are about 2
    // seconds, 250 about 5.
    for (int i = 0; i < rounds && !release; ++i) std::this_thread::sleep_for(20ms);
    response.set_content("late", "text/plain");
  });
}

TEST(HttpClients, TimeLimitOfARequest) {
  SourceWorld world;
  std::atomic<bool> release{false};
  serve_late(world, "/slow", release, 100);
  world.start();
  HttpRequest request;
  request.url = cdn("/slow");
  // Far below the 2 seconds for which the server may stay silent, so the limit has to end the
  // request before an answer can.
  request.timeout = 300ms;
  auto response = (*shared_client(ClientKind::download))->fetch(request, k_document_cap);
  // Set before the assertions, since a failed ASSERT leaves the test at once and the handler would
  // go on waiting.
  release = true;
  ASSERT_FALSE(response);
  EXPECT_THAT(ascii_lower(response.error()), HasSubstr("timeout"));
}


// A body of `size` bytes sent in pieces; with `hold` set the server stops after the first piece
// until released.
void serve_body(SourceWorld& world, size_t size, std::atomic<bool>* hold) {
  world.http().Get("/body", [size, hold](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(size, "application/octet-stream",
                                  [hold](size_t offset, size_t length, httplib::DataSink& sink) {
                                    // An offset above zero means that the first piece, at most 64
                                    // KiB, has been handed over. The client thus always has
                                    // something to read before the silence begins.
                                    if (hold != nullptr && offset > 0) {
                                      for (int i = 0; i < 250 && hold->load(); ++i) std::this_thread::sleep_for(20ms);
                                      // After about 5 seconds without release, false breaks the
                                      // response off, so a broken test cannot hang the server for
                                      // good.
                                      if (hold->load()) return false;
                                    }
                                    std::string piece(std::min<size_t>(length, 64 * 1024), 'q');
                                    sink.write(piece.data(), piece.size());
                                    return true;
                                  });
  });
}

TEST(HttpStreams, BodyArrivesBlockByBlock) {
  SourceWorld world;
  // The extra 17 bytes keep the size from being a multiple of the block size, so a short last
  // block has to be delivered as well.
  serve_body(world, 3 * 1024 * 1024 + 17, nullptr);
  world.start();
  HttpRequest request;
  request.url = cdn("/body");
  auto stream = (*shared_client(ClientKind::download))->open(request, StreamControl{});
  ASSERT_TRUE(stream) << stream.error().text;
  EXPECT_EQ((*stream)->head().status, 200);
  EXPECT_EQ((*stream)->head().header("Content-Length"), std::to_string(3 * 1024 * 1024 + 17));
  std::vector<char> buffer(1024 * 1024);
  size_t total = 0;
  size_t largest = 0;
  while (true) {
    auto count = (*stream)->read(buffer);
    ASSERT_TRUE(count) << count.error().text;
    // Zero marks the end of the body. The check also has to come before buffer[*count - 1], whose
    // index would wrap around for a count of zero.
    if (*count == 0) break;
    total += *count;
    largest = std::max(largest, *count);
    ASSERT_EQ(buffer[*count - 1], 'q');
  }
  EXPECT_EQ(total, 3u * 1024 * 1024 + 17);
  // One read hands over 256 KiB at most, although the buffer here has room for 1 MiB.
  EXPECT_LE(largest, 256u * 1024);
}

TEST(HttpStreams, ReadsOfEverySizeKeepEveryByteInOrder) {
  // Bytes go straight into a reader's buffer when nothing waits, and what does not fit waits
  // for the next read: buffers smaller and larger than a TLS record mix both ways.
  SourceWorld world;
  std::string body(1024 * 1024 + 13, '\0');
  // With i * 7 alone the pattern would repeat after 253 bytes; the i / 251 term shifts it. Byte 0
  // is 0, while byte 253 is (1771 + 1) % 253 = 1, so a lost or swapped block shows up in the
  // comparison.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7 + i / 251) % 253);
  world.http().Get("/pattern", [&body](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(body.size(), "application/octet-stream",
                                  [&body](size_t offset, size_t length, httplib::DataSink& sink) {
                                    sink.write(body.data() + offset, std::min<size_t>(length, 40000));
                                    return true;
                                  });
  });
  world.start();
  HttpRequest request;
  request.url = cdn("/pattern");
  auto stream = (*shared_client(ClientKind::download))->open(request, StreamControl{});
  ASSERT_TRUE(stream) << stream.error().text;
  // A TLS record carries up to 16384 bytes of data, so the sizes lie below, at and just above
  // that. The last one exceeds the 256 KiB limit of a single read.
  const size_t sizes[] = {1, 100, 5000, 16384, 16385, 70000, 300000};
  std::vector<char> buffer(300000);
  std::string received;
  // The normal way out is the read that returns zero. The condition only stops a stream that
  // delivers more than the body holds.
  for (size_t i = 0; received.size() <= body.size(); ++i) {
    const size_t size = sizes[i % std::size(sizes)];
    auto count = (*stream)->read(std::span<char>(buffer.data(), size));
    ASSERT_TRUE(count) << count.error().text;
    if (*count == 0) break;
    // For the size 300000 the bound is 262144, the limit per read; for the smaller sizes it is the
    // size itself.
    ASSERT_LE(*count, std::min<size_t>(size, 256 * 1024));
    received.append(buffer.data(), *count);
  }
  EXPECT_EQ(received.size(), body.size());
  // Compared as a bool, so a failure does not print two strings of a megabyte each.
  EXPECT_TRUE(received == body);
}

TEST(HttpStreams, HeadWaitEndsOnStopOrStall) {
  SourceWorld world;
  std::atomic<bool> release{false};
  serve_late(world, "/silent", release, 250);
  world.start();
  HttpRequest request;
  request.url = cdn("/silent");
  auto* client = *shared_client(ClientKind::download);

  std::atomic<int> polls{0};
  StreamControl stop;
  stop.slice = 50ms;
  // Turns true on the fifth call. With a slice of 50 ms the wait should end long before the
  // roughly 5 seconds for which the server can stay silent.
  stop.should_stop = [&] { return ++polls > 4; };
  auto stopped = client->open(request, stop);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, StreamFailureKind::stopped);

  StreamControl stall;
  stall.slice = 50ms;
  // No should_stop is set this time, so the limit of six slices is what has to end the wait, and
  // the failure is reported as stalled, not stopped.
  stall.head_stall_limit = 300ms;
  auto stalled = client->open(request, stall);
  // Frees the handlers of both requests, because the first one may still be waiting although its
  // client has given up.
  release = true;
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().kind, StreamFailureKind::stalled);
}

TEST(HttpStreams, AbortFromAnotherThreadEndsABlockedRead) {
  SourceWorld world;
  std::atomic<bool> hold{true};
  serve_body(world, 1024 * 1024, &hold);
  world.start();
  HttpRequest request;
  request.url = cdn("/body");
  auto stream = (*shared_client(ClientKind::download))->open(request, StreamControl{});
  ASSERT_TRUE(stream) << stream.error().text;
  // The handle is taken while the stream exists, but it may be called from another thread and even
  // after the stream has been destroyed, as the end of this test does.
  auto abort = (*stream)->abort_handle();
  std::vector<char> buffer(256 * 1024);
  auto first = (*stream)->read(buffer);
  // This data comes from the piece sent before the server pauses. The assertion stands before the
  // thread is started, since leaving the test with a thread not yet joined would terminate the
  // process.
  ASSERT_TRUE(first && *first > 0);
  std::thread aborter([&] {
    std::this_thread::sleep_for(100ms);
    abort();
  });
  std::expected<size_t, StreamFailure> result;
  // What is left of the first piece may take several reads, so the loop goes on until one fails. A
  // clean end of the body would leave a result of zero, which the assertion below rejects.
  do {
    result = (*stream)->read(buffer);
  } while (result && *result > 0);
  aborter.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, StreamFailureKind::stopped);
  // The arrow reaches through the expected to the unique_ptr it holds, so this destroys the stream
  // itself.
  stream->reset();
  abort();  // harmless once the stream is gone
  hold = false;
}

TEST(HttpStreams, BodyStallLimit) {
  SourceWorld world;
  std::atomic<bool> hold{true};
  serve_body(world, 1024 * 1024, &hold);
  world.start();
  HttpRequest request;
  request.url = cdn("/body");
  StreamControl control;
  control.slice = 50ms;
  // The server pauses for up to 5 seconds after its first piece, so the limit of 300 ms passes
  // first. Data that has already arrived is still read normally before the failure.
  control.body_stall_limit = 300ms;
  auto stream = (*shared_client(ClientKind::download))->open(request, control);
  ASSERT_TRUE(stream) << stream.error().text;
  std::vector<char> buffer(256 * 1024);
  std::expected<size_t, StreamFailure> result;
  do {
    result = (*stream)->read(buffer);
  } while (result && *result > 0);
  hold = false;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, StreamFailureKind::stalled);
}

TEST(HttpClients, IdleConnectionsAreReusedUpToEightPerHost) {
  SourceWorld world;
  std::mutex mutex;
  std::vector<int> ports;
  world.http().Get("/port", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex);
    // The client's port identifies a connection: seeing the same port again in the second round
    // means that the connection was reused.
    ports.push_back(request.remote_port);
    response.set_content("p", "text/plain");
  });
  world.start();
  auto* client = *shared_client(ClientKind::download);
  HttpRequest request;
  request.url = cdn("/port");
  // Ten streams held open at once, then released: at most eight connections stay idle.
  const auto round = [&] {
    // The streams have to stay open together. If one were finished earlier, its connection could
    // serve the next request, and fewer than ten would be opened.
    std::vector<std::unique_ptr<HttpStream>> open;
    for (int i = 0; i < 10; ++i) {
      auto stream = client->open(request, StreamControl{});
      ASSERT_TRUE(stream) << stream.error().text;
      open.push_back(std::move(*stream));
    }
    std::array<char, 16> buffer;
    for (auto& stream : open) {
      // A connection can carry another request only after its response has been read to the end,
      // so each stream is drained down to the zero read.
      while (true) {
        auto count = stream->read(buffer);
        ASSERT_TRUE(count);
        if (*count == 0) break;
      }
    }
  };
  round();
  const std::set<int> first(ports.begin(), ports.end());
  // Cleared so that the list holds the second round alone, while the set keeps the ten ports of
  // the first.
  ports.clear();
  round();
  size_t reused = 0;
  // A set counts a port as 0 or 1, so the sum is the number of second-round requests that came
  // over a connection of the first round. At least two of the ten must have needed a new one.
  for (int port : ports) reused += first.count(port);
  EXPECT_EQ(first.size(), 10u);
  EXPECT_GE(reused, 1u);
  EXPECT_LE(reused, 8u);
}

TEST(HttpClients, EachClientIsBuiltOnceAndShared) {
  std::vector<HttpClient*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop changes it while threads run. Each thread
    // writes its own element, so the vector needs no lock.
    threads.emplace_back([&, i] { seen[i] = *shared_client(ClientKind::store_api); });
  }
  for (auto& thread : threads) thread.join();
  for (auto* client : seen) EXPECT_EQ(client, seen.front());
  EXPECT_NE(*shared_client(ClientKind::download), seen.front());
}

TEST(BuildOnce, AFailedBuildIsKeptForEveryLaterUse) {
  BuildOnce<int> slot;
  int builds = 0;
  const auto failing = [&]() -> Result<std::unique_ptr<int>> {
    ++builds;
    return std::unexpected(cdn_network_error("no TLS"));
  };
  auto first = slot.get(failing);
  // This builder would succeed, so getting the first error again shows that it was not used. The
  // slot does not try again after a failure.
  auto second = slot.get([&]() -> Result<std::unique_ptr<int>> { return std::make_unique<int>(1); });
  ASSERT_FALSE(first);
  ASSERT_FALSE(second);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(first.error(), second.error());
  EXPECT_EQ(first.error().code, "NETWORK_ERROR");
}

// A loopback HTTP proxy that tunnels CONNECT requests to 127.0.0.1 and remembers them.
class ConnectProxy {
 public:
  ConnectProxy() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at zero, so the system picks a free one, and getsockname reads it back for
    // address().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because serve() uses the listener at once. All members, including those
    // declared after thread_, are constructed by then.
    thread_ = std::thread([this] { serve(); });
  }
  ~ConnectProxy() {
    // The order matters: the thread sees the flag within about 50 ms, and the listener is closed
    // only after the join, so serve() never polls a closed descriptor.
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> connects() {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so a test can walk through it while the proxy thread
    // adds lines.
    return connects_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd ready{listener_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      // Runs on the accepting thread, so one tunnel is served at a time and further clients wait
      // in the listen queue.
      if (client >= 0) tunnel(client);
    }
  }
  void tunnel(int client) {
    // The head is read byte by byte so that nothing after the blank line is taken from the socket.
    // Those bytes belong to the tunnelled connection.
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && ::read(client, &c, 1) == 1) head += c;
    const std::string line = head.substr(0, head.find("\r\n"));
    {
      std::lock_guard lock(mutex_);
      // Recorded before the target is checked, so a refused request is counted too.
      connects_.push_back(line);
    }
    const auto colon = line.rfind(':');
    const int port = std::atoi(line.c_str() + colon + 1);
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Only the loopback address is accepted, so a tunnel shows that the client sent the routed
    // address to the proxy and not the public host name.
    if (!line.starts_with("CONNECT 127.0.0.1:") ||
        ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(upstream);
      ::close(client);
      return;
    }
    const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
    (void)!::write(client, ok.data(), ok.size());
    pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    char buffer[16384];
    // Counts polls in a row without traffic, each up to 20 ms, so a silent tunnel ends after about
    // 2 seconds. Any traffic starts the count again.
    for (int idle = 0; idle < 100 && !stop_;) {
      if (::poll(fds, 2, 20) <= 0) {
        ++idle;
        continue;
      }
      idle = 0;
      bool closed = false;
      for (int i = 0; i < 2; ++i) {
        // A hang-up is handled like data: the read then returns zero, which closes the tunnel.
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        const auto count = ::read(fds[i].fd, buffer, sizeof buffer);
        // The two entries are each other's peer, so 1 - i is the other end. A short write counts
        // as a failure as well, since the rest of the block would be lost.
        if (count <= 0 || ::write(fds[1 - i].fd, buffer, static_cast<size_t>(count)) != count) closed = true;
      }
      if (closed) break;
    }
    ::close(upstream);
    ::close(client);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> connects_;
};

TEST(HttpClients, ProxiesFromTheEnvironmentAndTheInternetSettings) {
  SourceWorld world;
  world.http().Get("/p", [](const httplib::Request&, httplib::Response& response) { response.set_content("p", "text/plain"); });
  world.start();
  ConnectProxy proxy;
  const auto fetch_p = [&] { return get(ClientKind::download, cdn("/p")); };

  ::setenv("HTTPS_PROXY", proxy.address().c_str(), 1);
  ASSERT_TRUE(fetch_p());
  EXPECT_EQ(proxy.connects().size(), 1u);
  ::setenv("NO_PROXY", std::string(k_vendor_cdn_host).c_str(), 1);
  // NO_PROXY names the host while HTTPS_PROXY is still set, so the request succeeds directly and
  // the count stays at 1.
  ASSERT_TRUE(fetch_p());
  EXPECT_EQ(proxy.connects().size(), 1u);
  // Without the variables, the simulated registry is what is left to name a proxy.
  test::clear_proxy_environment();

  const std::string key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  world.machine().winsim({"reg-set", key, "ProxyEnable", "REG_DWORD", "1"});
  world.machine().winsim({"reg-set", key, "ProxyServer", "REG_SZ", "https=" + proxy.address().substr(7)});
  ASSERT_TRUE(fetch_p());
  EXPECT_EQ(proxy.connects().size(), 2u);
  // The exception list is divided by semicolons, and its wildcard covers the requested host. The
  // proxy stays enabled, so the unchanged count of 2 is the effect of this list.
  world.machine().winsim({"reg-set", key, "ProxyOverride", "REG_SZ", "*.ostrel.invalid;<local>"});
  ASSERT_TRUE(fetch_p());
  EXPECT_EQ(proxy.connects().size(), 2u);
  for (const auto& line : proxy.connects()) EXPECT_THAT(line, HasSubstr("CONNECT "));
}

}  // namespace
}  // namespace qn::net
