#pragma once
// Real TLS on 127.0.0.1 for tests: a throw-away CA with a server certificate for the names a
// test needs, a cpp-httplib TLS server on a free loopback port, and the routing file that sends
// the product's host names there.
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "support/temp_dir.hpp"

namespace qn::test {

// A CA and one server certificate naming every host given, as PEM files.
class TestTls {
 public:
  explicit TestTls(const std::vector<std::string>& hosts);

  const std::filesystem::path& ca_file() const { return ca_file_; }
  const std::filesystem::path& cert_file() const { return cert_file_; }
  const std::filesystem::path& key_file() const { return key_file_; }

 private:
  TempDir dir_;
  std::filesystem::path ca_file_, cert_file_, key_file_;
};

// An HTTPS server on 127.0.0.1. Register handlers on server() before start(); it stops and is
// joined when it goes out of scope.
class TlsServer {
 public:
  explicit TlsServer(const TestTls& tls);
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  httplib::Server& server() { return *server_; }
  void start();
  int port() const { return port_; }
  // Requests answered so far.
  int requests() const { return requests_.load(); }

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_{0};
};

// Writes $QNSIM_ROOT/network.json: each host's port 443 routed to 127.0.0.1:port.
void write_network_json(const std::filesystem::path& machine_root, const std::vector<std::string>& hosts, int port,
                        const std::filesystem::path& ca_file);

// Clears the proxy variables of both letter cases, so that a proxy of this machine never
// takes part in a test.
void clear_proxy_environment();

}  // namespace qn::test
