#pragma once
// The services of the package sources stood in for by one TLS server on 127.0.0.1: every host
// name of service_hosts.hpp (and a few more) routed there through the simulated machine's
// network.json, with a test CA to trust. Handlers tell the hosts apart by the Host header.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "core/ui_language.hpp"
#include "net/service_hosts.hpp"
#include "sources/cache_clock.hpp"
#include "sources/source_resolution.hpp"
#include "support/sim_machine.hpp"
#include "support/test_tls.hpp"

namespace qn::test {

inline std::string delivery_host(std::string_view prefix) {
  return std::string(prefix) + "." + std::string(net::k_store_delivery_domain);
}

// A trusted delivery host, the HTTPS and plain-HTTP family hosts with the prefix "edge7",
// and two hosts outside every trust rule.
inline std::string trusted_edge_host() { return delivery_host("edge1"); }
inline std::string https_family_host() {
  return "edge7" + std::string(net::k_https_marker_1) + std::string(net::k_store_download_host);
}
inline std::string plain_family_host() {
  return "edge7" + std::string(net::k_plain_http_marker_1) + std::string(net::k_store_download_host);
}
inline std::string mirror_host() { return "mirror.ostrel.invalid"; }
inline std::string stranger_host() { return "stranger.invalid"; }

inline std::vector<std::string> world_hosts() {
  return {std::string(net::k_vendor_cdn_host),     std::string(net::k_store_catalog_host),
          std::string(net::k_store_content_host),  std::string(net::k_store_download_host),
          trusted_edge_host(),                         https_family_host(),
          plain_family_host(),                         mirror_host(),
          stranger_host()};
}

// The Host header without its port.
inline std::string host_of(const httplib::Request& request) {
  std::string host = request.get_header_value("Host");
  if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos) host.resize(colon);
  return host;
}

// The caches' clock, moved by hand.
class FakeCacheClock {
 public:
  FakeCacheClock() {
    now_ms().store(1'000'000'000);
    sources::set_cache_clock(&FakeCacheClock::now);
  }
  ~FakeCacheClock() { sources::set_cache_clock(nullptr); }
  void advance(std::chrono::milliseconds step) { now_ms() += step.count(); }

 private:
  static std::atomic<long long>& now_ms() {
    static std::atomic<long long> value{0};
    return value;
  }
  static sources::CacheInstant now() { return sources::CacheInstant(std::chrono::milliseconds(now_ms().load())); }
};

class SourceWorld {
 public:
  SourceWorld() : tls_(world_hosts()), server_(tls_) {
    sources::reset_source_caches_for_tests();
    machine_.enter();
    clear_proxy_environment();
    store_ui_language(true);
  }

  httplib::Server& http() { return server_.server(); }
  TlsServer& server() { return server_; }
  const TestTls& tls() const { return tls_; }
  const SimMachine& machine() const { return machine_; }

  // Starts serving and routes every world host to the server.
  void start() {
    server_.start();
    write_network_json(machine_.root(), world_hosts(), server_.port(), tls_.ca_file());
  }

 private:
  SimMachine machine_;
  TestTls tls_;
  TlsServer server_;
};

}  // namespace qn::test
