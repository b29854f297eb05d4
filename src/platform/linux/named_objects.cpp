#include "platform/named_objects.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/env.hpp"
#include "session_namespace.hpp"
#include "sim_store.hpp"

namespace qn::platform {
namespace {

// A hand-over carries a few arguments and a folder; anything larger is not ours.
constexpr size_t k_max_handover_bytes = 64 * 1024;
constexpr int k_handover_timeout_ms = 2000;

std::string errno_text(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

struct AbstractAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

AbstractAddress abstract_address(std::string_view kind, std::string_view name) {
  AbstractAddress result;
  result.address.sun_family = AF_UNIX;
  std::string text = fmt::format("{}/{}/{}", session_namespace(), kind, name);
  text.resize(std::min(text.size(), sizeof(result.address.sun_path) - 1));
  // sun_path[0] stays NUL: the abstract namespace.
  std::memcpy(result.address.sun_path + 1, text.data(), text.size());
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
  return result;
}

void set_timeouts(int fd) {
  timeval limit{};
  limit.tv_sec = k_handover_timeout_ms / 1000;
  limit.tv_usec = (k_handover_timeout_ms % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads until the peer ends its half or the cap is passed; nothing when the cap is passed,
// the time runs out or the read fails.
std::optional<std::string> receive_capped(int fd) {
  std::string data;
  char block[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, block, sizeof block, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return data;
    data.append(block, static_cast<size_t>(n));
    if (data.size() > k_max_handover_bytes) return std::nullopt;
  }
}

bool peer_is_same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == ::getuid();
}

std::optional<SecondStart> parse_handover(const std::string& text) {
  auto message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  auto args = message.find("args");
  auto cwd = message.find("cwd");
  if (args == message.end() || !args->is_array() || cwd == message.end() || !cwd->is_string()) return std::nullopt;
  SecondStart start;
  for (const auto& arg : *args) {
    if (!arg.is_string()) return std::nullopt;
    start.args.push_back(arg.get<std::string>());
  }
  start.cwd = cwd->get<std::string>();
  return start;
}

void serve_one(int connection, const SecondStartCallback& callback) {
  set_timeouts(connection);
  if (!peer_is_same_user(connection)) return;
  auto text = receive_capped(connection);
  if (!text) return;
  auto start = parse_handover(*text);
  if (!start) return;
  send_all(connection, "ok");
  callback(std::move(*start));
}

struct Listener {
  int fd = -1;
  std::atomic<bool> stopping{false};
};

void listen_loop(std::shared_ptr<Listener> listener, SecondStartCallback callback) {
  while (!listener->stopping.load()) {
    const int connection = ::accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    try {
      serve_one(connection, callback);
    } catch (...) {
      // A hand-over that cannot be served is dropped; the instance keeps listening.
    }
    ::close(connection);
  }
  ::close(listener->fd);
}

class ListeningGuard : public SingleInstanceGuard {
 public:
  ListeningGuard(std::unique_ptr<NamedMutex> mutex, std::shared_ptr<Listener> listener)
      : mutex_(std::move(mutex)), listener_(std::move(listener)) {}
  ~ListeningGuard() override {
    listener_->stopping.store(true);
    ::shutdown(listener_->fd, SHUT_RDWR);
  }

 private:
  std::unique_ptr<NamedMutex> mutex_;
  std::shared_ptr<Listener> listener_;
};

// The bound descriptor, or the errno of the failure.
std::expected<int, int> bind_abstract(std::string_view kind, std::string_view name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(errno);
  const auto address = abstract_address(kind, name);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
    const int saved = errno;
    ::close(fd);
    return std::unexpected(saved);
  }
  return fd;
}

std::string bind_error_text(int error) { return fmt::format("bind: {}", std::strerror(error)); }

bool hand_over(std::string_view app_id, const SecondStart& self) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  set_timeouts(fd);
  const auto address = abstract_address("instance", app_id);
  bool taken = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) {
    const nlohmann::json message = {{"args", self.args}, {"cwd", self.cwd}};
    if (send_all(fd, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))) {
      ::shutdown(fd, SHUT_WR);
      char answer[2] = {};
      taken = ::recv(fd, answer, sizeof answer, MSG_WAITALL) == 2 && answer[0] == 'o' && answer[1] == 'k';
    }
  }
  ::close(fd);
  return taken;
}

}  // namespace

NamedMutex::NamedMutex(NamedMutex&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

NamedMutex::~NamedMutex() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<OpenedMutex, std::string> open_named_mutex(std::string_view name) {
  auto fd = bind_abstract("mutex", name);
  if (!fd) {
    if (fd.error() == EADDRINUSE) return OpenedMutex{MutexOutcome::already_exists, nullptr};
    return std::unexpected(bind_error_text(fd.error()));
  }
  return OpenedMutex{MutexOutcome::created, std::make_unique<NamedMutex>(*fd)};
}

std::expected<SingleInstanceResult, std::string> acquire_single_instance(std::string_view app_id,
                                                                         std::string_view mutex_name,
                                                                         const SecondStart& self,
                                                                         SecondStartCallback on_second_start) {
  auto opened = open_named_mutex(mutex_name);
  if (!opened) return std::unexpected(opened.error());
  if (opened->outcome == MutexOutcome::already_exists) {
    return SingleInstanceResult{hand_over(app_id, self) ? InstanceRole::handed_over : InstanceRole::nobody_listening,
                                nullptr};
  }
  auto fd = bind_abstract("instance", app_id);
  if (!fd) return std::unexpected(bind_error_text(fd.error()));
  if (::listen(*fd, 8) != 0) {
    auto error = errno_text("listen");
    ::close(*fd);
    return std::unexpected(error);
  }
  auto listener = std::make_shared<Listener>();
  listener->fd = *fd;
  try {
    std::thread(listen_loop, listener, std::move(on_second_start)).detach();
  } catch (const std::exception& error) {
    ::close(*fd);
    return std::unexpected(std::string("cannot start the instance listener: ") + error.what());
  }
  return SingleInstanceResult{InstanceRole::primary,
                              std::make_unique<ListeningGuard>(std::move(opened->mutex), std::move(listener))};
}

}  // namespace qn::platform
