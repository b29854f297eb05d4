#pragma once
// The loopback world as a fixture: one TLS server on 127.0.0.1 that stands in for the vendor
// CDN and the Store catalogue, content and delivery services, under their configured host
// names, serving a scenario. It stops by itself after its lifetime.
#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "request_log.hpp"
#include "served_state.hpp"

namespace qn::world {

class World {
 public:
  struct Options {
    std::filesystem::path root;  // the world's folder: TLS files, signers, built packages, request log
    nlohmann::json scenario = nlohmann::json::object();
    std::optional<std::filesystem::path> machine;  // a simulated machine to route and to trust
    std::chrono::seconds lifetime{300};
  };

  static std::expected<std::unique_ptr<World>, std::string> start(Options options);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  void stop();
  bool stopped() const;
  // Waits until the world stopped (by stop() or its lifetime), at most `limit`.
  bool wait(std::chrono::milliseconds limit) const;

  int port() const;
  const std::filesystem::path& ca_file() const;
  std::vector<std::string> hosts() const;
  // libcurl's CURLOPT_CONNECT_TO entries: "HOST:443:127.0.0.1:PORT".
  std::vector<std::string> connect_to() const;
  // What the process prints: {"port", "hosts": {HOST: PORT}, "ca_file", "root"}.
  nlohmann::ordered_json ports_line() const;

  // A new scenario replaces the old one whole (fault counts start again). Its hosts must be
  // among those the world started with: they are in its certificate and routes.
  std::expected<void, std::string> set_scenario(const nlohmann::json& scenario);
  std::expected<void, std::string> add_fault(const nlohmann::json& fault);
  void clear_faults();

  std::vector<RequestRecord> requests() const;
  void clear_requests();
  std::optional<ServedPackage> package(const std::string& key) const;
  // The address the content service hands out for file `index` of a content id.
  std::optional<std::string> delivery_url(const std::string& content_id, size_t index) const;

 private:
  struct Impl;
  explicit World(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qn::world
