/*
 * Starts a server as a child process, stops and reaps it, and offers two socket helpers for
 * choosing and probing a loopback port. spawn_server returns once fork has succeeded, so a failed
 * exec shows up later, as the child's exit code. The caller has to hand the pid to stop_server or
 * reap it itself, but not both.
 */
#include "server_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <thread>

namespace qn::bench {
namespace {

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

std::optional<ServerUser> unprivileged_server_user() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return std::nullopt;
  return ServerUser{nobody->pw_uid, nobody->pw_gid};
}

std::expected<pid_t, std::string> spawn_server(const ServerLaunch& launch) {
  // The pointers borrow from launch.argv. This array and the user lookup are finished before fork,
  // because the child of a threaded process may use just async-signal-safe calls until exec.
  std::vector<char*> args;
  for (const auto& arg : launch.argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto user = launch.unprivileged ? unprivileged_server_user() : std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected("cannot start " + launch.argv.front());
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(launch.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(launch.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the parent's exit handlers and buffered output. The codes tell the stages apart:
    // 126 for the files, 125 for dropping the user, 127 for exec.
    if (in < 0 || o < 0 || e < 0) ::_exit(126);
    ::dup2(in, 0), ::dup2(o, 1), ::dup2(e, 2);
    // Groups and gid go first, since after setuid the process lacks the right to change them. The
    // log files are already open, so the new user needs no access to their folder.
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0)) ::_exit(125);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

void stop_server(pid_t pid, std::chrono::seconds limit) {
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // Zero means still running; a reaped child or an error ends the loop.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool loopback_port_accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_in address = loopback(port);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

std::expected<int, std::string> free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::string("cannot open a socket"));
  // Port 0 lets the kernel choose a free port, which getsockname then writes back into address.
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!bound) return std::unexpected(std::string("cannot find a free port on 127.0.0.1"));
  return ntohs(address.sin_port);
}

}  // namespace qn::bench
