#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace qn::test {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> child_environment(const ProcessRecipe& recipe) {
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    auto eq = text.find('=');
    if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (const auto& name : recipe.env_unset) env.erase(name);
  for (const auto& [name, value] : recipe.env_set) env[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

// Starts the child with stdin from the input text (through a pipe) and both outputs piped.
int spawn(const ProcessRecipe& recipe, int& out_fd, int& err_fd) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  const bool out_made = recipe.out_writes_kept ? ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, out_pipe) == 0
                                               : ::pipe2(out_pipe, O_CLOEXEC) == 0;
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || !out_made || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  auto env = child_environment(recipe);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = recipe.argv;
  std::vector<char*> argv;
  for (auto& arg : argv_copy) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    if (recipe.cwd && ::chdir(recipe.cwd->c_str()) != 0) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (!recipe.input.empty()) {
    [[maybe_unused]] auto n = ::write(in_pipe[1], recipe.input.data(), recipe.input.size());
  }
  ::close(in_pipe[1]);
  out_fd = out_pipe[0];
  err_fd = err_pipe[0];
  return pid;
}

ProcessResult collect(int pid, int out_fd, int err_fd, std::chrono::milliseconds limit, bool out_writes_kept) {
  ProcessResult result;
  // A packet larger than the buffer would be cut short, so the buffer takes the largest one.
  std::vector<char> block(out_writes_kept ? 1 << 20 : 8192);
  const auto deadline = Clock::now() + limit;
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_count = 2;
  bool killed = false;
  while (open_count > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 && !killed) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    const int ready = ::poll(fds, 2, killed ? 1000 : static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, block.data(), block.size());
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      } else {
        (i == 0 ? result.out : result.err).append(block.data(), static_cast<size_t>(n));
        if (i == 0 && out_writes_kept) result.out_writes.emplace_back(block.data(), static_cast<size_t>(n));
      }
    }
    if (killed && ready == 0) break;
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  // The pipes may close before the child ends (a child that closes its outputs); keep the
  // wait bounded too.
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline && !killed) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.exit_code = (!killed && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace

ProcessResult run_process(const ProcessRecipe& recipe) {
  int out_fd = -1, err_fd = -1;
  const int pid = spawn(recipe, out_fd, err_fd);
  return collect(pid, out_fd, err_fd, recipe.limit, recipe.out_writes_kept);
}

BackgroundProcess::BackgroundProcess(const ProcessRecipe& recipe) : out_writes_kept_(recipe.out_writes_kept) {
  pid_ = spawn(recipe, out_fd_, err_fd_);
}

BackgroundProcess::~BackgroundProcess() {
  if (!done_) {
    ::kill(pid_, SIGKILL);
    collect(pid_, out_fd_, err_fd_, std::chrono::milliseconds(5000), out_writes_kept_);
  }
}

ProcessResult BackgroundProcess::wait(std::chrono::milliseconds limit) {
  done_ = true;
  return collect(pid_, out_fd_, err_fd_, limit, out_writes_kept_);
}

}  // namespace qn::test
