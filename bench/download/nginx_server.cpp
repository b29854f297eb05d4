#include "nginx_server.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "network_routes.hpp"
#include "server_process.hpp"
#include "net/service_hosts.hpp"
#include "tls_identity.hpp"

namespace qn::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* k_nginx = "/usr/sbin/nginx";
constexpr const char* k_stream_module = "/usr/lib/nginx/modules/ngx_stream_module.so";
constexpr auto k_start_limit = std::chrono::seconds(20);

struct NginxPorts {
  int http = 0;
  int stream = 0;  // 0: no stream proxy
};

std::string configuration(const fs::path& prefix, const WorldSetup& setup, const NginxPorts& ports) {
  const std::string p = prefix.string();
  std::string text = fmt::format(R"(daemon off;
master_process on;
worker_processes 4;
pid {0}/nginx.pid;
error_log {0}/error.log warn;
load_module {1};
events {{ worker_connections 256; }}
http {{
  access_log off;
  sendfile on;
  tcp_nopush on;
  default_type application/octet-stream;
  client_body_temp_path {0}/tmp/body;
  proxy_temp_path {0}/tmp/proxy;
  fastcgi_temp_path {0}/tmp/fastcgi;
  uwsgi_temp_path {0}/tmp/uwsgi;
  scgi_temp_path {0}/tmp/scgi;
  server {{
    listen 127.0.0.1:{2} ssl;
    server_name {3};
    ssl_certificate {0}/server.pem;
    ssl_certificate_key {0}/server.key;
    root {0}/www;
    {4}
    location / {{ }}
  }}
}}
)",
                                 p, k_stream_module, ports.http, net::k_vendor_cdn_host,
                                 setup.ranges ? "" : "max_ranges 0; etag off;");
  if (ports.stream != 0) {
    text += fmt::format("stream {{\n  server {{\n    listen 127.0.0.1:{};\n    proxy_pass 127.0.0.1:{};\n"
                        "    proxy_download_rate {};\n  }}\n}}\n",
                        ports.stream, ports.http, setup.rate_per_connection.value_or(0));
  }
  return text;
}

std::expected<void, std::string> write_text(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) return std::unexpected("cannot write " + path.string());
  return {};
}

// The TLS files, the served tree and the configuration, all under `prefix`.
std::expected<void, std::string> lay_out(const fs::path& prefix, const BenchFolders& folders, const WorldSetup& setup,
                                         const NginxPorts& ports, const fs::path& ca_file) {
  auto identity = world::make_tls_identity({std::string(net::k_vendor_cdn_host)});
  if (!identity) return std::unexpected(identity.error());
  std::error_code error;
  fs::create_directories(prefix / "tmp", error);
  const fs::path served = prefix / "www" / fs::path(package_path()).relative_path();
  fs::create_directories(served.parent_path(), error);
  fs::create_symlink(folders.served_file(), served, error);
  if (error) return std::unexpected("cannot lay out " + prefix.string() + ": " + error.message());
  for (const auto& [path, text] : {std::pair{prefix / "server.pem", world::certificate_pem(identity->cert.get())},
                                   std::pair{prefix / "server.key", world::private_key_pem(identity->key.get())},
                                   std::pair{ca_file, world::certificate_pem(identity->ca.get())},
                                   std::pair{prefix / "nginx.conf", configuration(prefix, setup, ports)}}) {
    if (auto written = write_text(path, text); !written) return written;
  }
  // An unprivileged nginx must read the served file and own its folder.
  ::chmod(folders.served_file().c_str(), 0644);
  if (const auto user = unprivileged_server_user()) {
    for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
      if (::lchown(entry.path().c_str(), user->uid, user->gid) != 0) return std::unexpected("cannot hand over " + prefix.string());
    }
    if (::chown(prefix.c_str(), user->uid, user->gid) != 0) return std::unexpected("cannot hand over " + prefix.string());
  }
  return {};
}

bool answering(const NginxPorts& ports) {
  return loopback_port_accepts(ports.http) && (ports.stream == 0 || loopback_port_accepts(ports.stream));
}

}  // namespace

std::expected<std::unique_ptr<ServedWorld>, std::string> start_nginx(const BenchFolders& folders, const WorldSetup& setup,
                                                                     int serial) {
  const fs::path prefix = folders.root / fmt::format("nginx-{}", serial);
  NginxPorts ports;
  auto http = free_loopback_port();
  if (!http) return std::unexpected(http.error());
  ports.http = *http;
  if (setup.rate_per_connection) {
    auto stream = free_loopback_port();
    if (!stream) return std::unexpected(stream.error());
    if (*stream == ports.http) return std::unexpected(std::string("no second free port"));
    ports.stream = *stream;
  }
  const fs::path ca_file = folders.logs() / fmt::format("nginx-{}-ca.pem", serial);
  if (auto laid = lay_out(prefix, folders, setup, ports, ca_file); !laid) return std::unexpected(laid.error());

  const fs::path err = folders.logs() / fmt::format("nginx-{}.err", serial);
  auto pid = spawn_server({.argv = {k_nginx, "-p", prefix.string() + "/", "-c", (prefix / "nginx.conf").string(), "-e",
                                    (prefix / "error.log").string()},
                           .out = folders.logs() / fmt::format("nginx-{}.out", serial),
                           .err = err,
                           .unprivileged = true});
  if (!pid) return std::unexpected(pid.error());
  const auto deadline = std::chrono::steady_clock::now() + k_start_limit;
  while (!answering(ports)) {
    int status = 0;
    if (::waitpid(*pid, &status, WNOHANG) == *pid) {
      return std::unexpected(fmt::format("nginx ended at start (see {} and {})", err.string(), (prefix / "error.log").string()));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      stop_server(*pid);
      return std::unexpected(fmt::format("nginx did not start (see {})", (prefix / "error.log").string()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const int port = ports.stream != 0 ? ports.stream : ports.http;
  if (auto routed = world::write_network_routes(folders.machine(), {std::string(net::k_vendor_cdn_host)}, port, ca_file);
      !routed) {
    stop_server(*pid);
    return std::unexpected(routed.error());
  }
  return ServedWorld::adopt(*pid, port, ca_file);
}

}  // namespace qn::bench
