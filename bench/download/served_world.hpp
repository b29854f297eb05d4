#pragma once
// The loopback world of the download benchmark: one file served on 127.0.0.1 by a qn-world
// process (or by nginx, see nginx_server.hpp), routed into a simulated machine, with or without
// ranges and a per-connection rate.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qn::bench {

struct WorldSetup {
  bool ranges = true;
  std::optional<std::uint64_t> rate_per_connection;  // bytes per second
};

// The benchmark's folders, all under one temporary folder but the downloads, which may go on
// another file system (a tmpfs takes the disk out of the figures).
struct BenchFolders {
  std::filesystem::path root;
  std::filesystem::path downloads_folder;
  std::filesystem::path machine() const { return root / "machine"; }
  std::filesystem::path world() const { return root / "world"; }
  std::filesystem::path served_file() const { return world() / "package.bin"; }
  std::filesystem::path downloads() const { return downloads_folder; }
  std::filesystem::path logs() const { return root / "logs"; }
};

// The package's path on the vendor CDN.
std::string package_path();

// Lays out the simulated machine with winsim and puts its environment into this process, so
// that the engine's child processes inherit it.
std::expected<void, std::string> prepare_machine(const BenchFolders& folders);

// Writes `size` deterministic, incompressible-looking bytes.
std::expected<void, std::string> write_served_file(const std::filesystem::path& path, std::uint64_t size);

class ServedWorld {
 public:
  static std::expected<std::unique_ptr<ServedWorld>, std::string> start(const BenchFolders& folders, const WorldSetup& setup,
                                                                        int serial);
  // A server started elsewhere; stopping it is this object's.
  static std::unique_ptr<ServedWorld> adopt(pid_t pid, int port, std::filesystem::path ca_file) {
    return std::unique_ptr<ServedWorld>(new ServedWorld(pid, port, std::move(ca_file)));
  }
  ~ServedWorld();
  ServedWorld(const ServedWorld&) = delete;
  ServedWorld& operator=(const ServedWorld&) = delete;

  int port() const { return port_; }
  const std::filesystem::path& ca_file() const { return ca_file_; }
  // libcurl's and curl's --connect-to form: "HOST:443:127.0.0.1:PORT".
  std::string connect_to() const;
  // The package address with the world's port, for a client that resolves the host itself.
  std::string url_with_port() const;

 private:
  ServedWorld(pid_t pid, int port, std::filesystem::path ca_file) : pid_(pid), port_(port), ca_file_(std::move(ca_file)) {}
  pid_t pid_;
  int port_;
  std::filesystem::path ca_file_;
};

}  // namespace qn::bench
