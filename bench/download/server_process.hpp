#pragma once
// Starting and stopping the benchmark's servers: a child with its output in files, run as an
// unprivileged user when the benchmark itself runs as root.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

namespace qn::bench {

struct ServerLaunch {
  std::vector<std::string> argv;  // argv[0] is a path
  std::filesystem::path out;
  std::filesystem::path err;
  bool unprivileged = false;  // as root: drop to "nobody" before exec
};

std::expected<pid_t, std::string> spawn_server(const ServerLaunch& launch);

// The user a server drops to as root, for the files it must reach; nullopt when not root.
struct ServerUser {
  uid_t uid;
  gid_t gid;
};
std::optional<ServerUser> unprivileged_server_user();

// SIGTERM, then SIGKILL once `limit` has passed.
void stop_server(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(10));

// True once a TCP connection to 127.0.0.1:port succeeds.
bool loopback_port_accepts(int port);

// A port that was free a moment ago.
std::expected<int, std::string> free_loopback_port();

}  // namespace qn::bench
