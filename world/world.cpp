#include "world.hpp"

#include <httplib.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "file_io.hpp"
#include "network_routes.hpp"
#include "request_handler.hpp"
#include "net/service_hosts.hpp"
#include "tls_identity.hpp"
#include "trusted_roots.hpp"
#include "world_core.hpp"

namespace qn::world {
namespace fs = std::filesystem;
namespace {

constexpr size_t k_server_threads = 48;
constexpr size_t k_request_body_cap = 1 << 20;
constexpr auto k_start_limit = std::chrono::seconds(5);

std::vector<std::string> certificate_names(const std::vector<std::string>& hosts) {
  std::vector<std::string> names = hosts;
  // Delivery hosts a test routes by hand are covered too.
  names.push_back("*." + std::string(qn::net::k_store_delivery_domain));
  names.push_back("*." + std::string(qn::net::k_store_download_host));
  return names;
}

}  // namespace

struct World::Impl {
  explicit Impl(fs::path root_folder) : root(std::move(root_folder)), core(root / "requests.jsonl") {}
  ~Impl() { join(); }

  fs::path root;
  fs::path ca_path;
  WorldCore core;
  SignerSet signers;
  std::mutex signers_mutex;
  std::vector<std::string> started_hosts;
  std::optional<fs::path> machine;
  TlsIdentity tls;
  std::unique_ptr<httplib::SSLServer> server;
  int port = -1;
  std::thread listener;
  std::thread watchdog;
  std::once_flag joined;

  std::expected<std::shared_ptr<const ServedState>, std::string> prepare(const nlohmann::json& document) {
    auto scenario = parse_scenario(document);
    if (!scenario) return std::unexpected(scenario.error());
    std::lock_guard lock(signers_mutex);
    return prepare_served_state(std::move(*scenario), root, signers);
  }

  std::expected<void, std::string> trust_signers(const ServedState& state) {
    if (!machine) return {};
    std::lock_guard lock(signers_mutex);
    for (const auto& [name, identity] : signers) {
      const auto recipe = state.scenario.signers.find(name);
      const bool trusted = recipe == state.scenario.signers.end() || recipe->second.trusted;
      auto done = trusted ? register_trusted_root(*machine, identity.root.get())
                          : unregister_trusted_root(*machine, identity.root.get());
      if (!done) return done;
    }
    return {};
  }

  void join() {
    std::call_once(joined, [&] {
      core.stop.stop();
      if (watchdog.joinable()) watchdog.join();
      if (listener.joinable()) listener.join();
    });
  }
};

World::World(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

World::~World() { stop(); }

std::expected<std::unique_ptr<World>, std::string> World::start(Options options) {
  std::error_code error;
  fs::create_directories(options.root / "tls", error);
  if (error) return std::unexpected("cannot create " + (options.root / "tls").string() + ": " + error.message());
  auto impl = std::make_unique<Impl>(fs::absolute(options.root, error));
  impl->machine = options.machine;

  auto state = impl->prepare(options.scenario);
  if (!state) return std::unexpected(state.error());
  impl->started_hosts = (*state)->hosts;
  impl->core.replace(*state);
  for (const auto& fault : (*state)->scenario.faults) impl->core.faults.add(fault);

  auto tls = make_tls_identity(certificate_names(impl->started_hosts));
  if (!tls) return std::unexpected(tls.error());
  impl->tls = std::move(*tls);
  impl->ca_path = impl->root / "tls" / "ca.pem";
  if (auto written = write_file_atomically(impl->ca_path, certificate_pem(impl->tls.ca.get())); !written) {
    return std::unexpected(written.error());
  }

  Impl* raw = impl.get();
  impl->server = std::make_unique<httplib::SSLServer>([raw](SSL_CTX& ctx) {
    return SSL_CTX_use_certificate(&ctx, raw->tls.cert.get()) == 1 &&
           SSL_CTX_use_PrivateKey(&ctx, raw->tls.key.get()) == 1 &&
           SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) == 1;
  });
  httplib::SSLServer& server = *impl->server;
  if (!server.is_valid()) return std::unexpected("cannot set up the TLS server");
  server.new_task_queue = [] { return new httplib::ThreadPool(k_server_threads); };
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(1000);
  server.set_keep_alive_timeout(3);
  server.set_read_timeout(5, 0);
  server.set_write_timeout(10, 0);
  server.set_payload_max_length(k_request_body_cap);
  auto handler = [raw](const httplib::Request& req, httplib::Response& res) { handle_request(raw->core, req, res); };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [raw](const httplib::Request& req, httplib::Response& res) {
        complete_library_error(raw->core, req, res);
        return httplib::Server::HandlerResponse::Unhandled;
      }));
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content("world handler failed", "text/plain");
  });

  impl->port = server.bind_to_any_port("127.0.0.1");
  if (impl->port <= 0) return std::unexpected("cannot bind a port on 127.0.0.1");
  impl->listener = std::thread([raw] {
    try {
      raw->server->listen_after_bind();
    } catch (...) {
      raw->core.stop.stop();  // a server that died serves nothing more; say so through the stop
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + k_start_limit;
  while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const std::chrono::seconds lifetime = options.lifetime;
  impl->watchdog = std::thread([raw, lifetime] {
    try {
      raw->core.stop.wait_for(lifetime);
      raw->core.stop.stop();
      // The listener may still be on its way up; stop() only works once it listens.
      const auto stop_deadline = std::chrono::steady_clock::now() + k_start_limit;
      while (!raw->server->is_running() && std::chrono::steady_clock::now() < stop_deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      raw->server->stop();
    } catch (...) {
      raw->core.stop.stop();
    }
  });
  if (!server.is_running()) {
    impl->join();
    return std::unexpected("the TLS server did not start");
  }

  if (impl->machine) {
    if (auto routed = write_network_routes(*impl->machine, impl->started_hosts, impl->port, impl->ca_path); !routed) {
      impl->join();
      return std::unexpected(routed.error());
    }
    if (auto trusted = impl->trust_signers(**state); !trusted) {
      impl->join();
      return std::unexpected(trusted.error());
    }
  }
  return std::unique_ptr<World>(new World(std::move(impl)));
}

void World::stop() {
  if (impl_) impl_->join();
}

bool World::stopped() const { return impl_->core.stop.stopped(); }

bool World::wait(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!impl_->core.stop.stopped()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    impl_->core.stop.wait_for(std::min<std::chrono::milliseconds>(limit, std::chrono::milliseconds(200)));
  }
  return true;
}

int World::port() const { return impl_->port; }
const fs::path& World::ca_file() const { return impl_->ca_path; }
std::vector<std::string> World::hosts() const { return impl_->started_hosts; }

std::vector<std::string> World::connect_to() const {
  std::vector<std::string> entries;
  for (const auto& host : impl_->started_hosts) entries.push_back(fmt::format("{}:443:127.0.0.1:{}", host, impl_->port));
  return entries;
}

nlohmann::ordered_json World::ports_line() const {
  nlohmann::ordered_json hosts = nlohmann::ordered_json::object();
  for (const auto& host : impl_->started_hosts) hosts[host] = impl_->port;
  return {{"port", impl_->port}, {"hosts", hosts}, {"ca_file", impl_->ca_path.string()}, {"root", impl_->root.string()}};
}

std::expected<void, std::string> World::set_scenario(const nlohmann::json& scenario) {
  auto state = impl_->prepare(scenario);
  if (!state) return std::unexpected(state.error());
  for (const auto& host : (*state)->hosts) {
    if (!std::binary_search(impl_->started_hosts.begin(), impl_->started_hosts.end(), host)) {
      return std::unexpected("the new scenario names the host " + host + ", which this world does not serve");
    }
  }
  if (auto trusted = impl_->trust_signers(**state); !trusted) return trusted;
  impl_->core.faults.clear();
  for (const auto& fault : (*state)->scenario.faults) impl_->core.faults.add(fault);
  impl_->core.replace(*state);
  return {};
}

std::expected<void, std::string> World::add_fault(const nlohmann::json& fault) {
  auto parsed = parse_fault(fault);
  if (!parsed) return std::unexpected(parsed.error());
  impl_->core.faults.add(std::move(*parsed));
  return {};
}

void World::clear_faults() { impl_->core.faults.clear(); }
std::vector<RequestRecord> World::requests() const { return impl_->core.log.all(); }
void World::clear_requests() { impl_->core.log.clear(); }

std::optional<ServedPackage> World::package(const std::string& key) const {
  const auto state = impl_->core.current();
  const auto found = state->packages.find(key);
  if (found == state->packages.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> World::delivery_url(const std::string& content_id, size_t index) const {
  const auto state = impl_->core.current();
  const auto found = state->file_urls.find(content_id);
  if (found == state->file_urls.end() || index >= found->second.size()) return std::nullopt;
  return found->second[index];
}

}  // namespace qn::world
