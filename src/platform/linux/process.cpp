#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/ascii_case.hpp"
#include "platform/env.hpp"
#include "platform/os_error.hpp"

extern "C" char** environ;

namespace qn::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t k_read_block = 64 * 1024;

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

std::expected<Pipe, StartError> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(StartError{errno, os_error_text(errno)});
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

std::expected<UniqueFd, StartError> open_null_device(int flags) {
  const int fd = ::open("/dev/null", flags | O_CLOEXEC);
  if (fd < 0) return std::unexpected(StartError{errno, os_error_text(errno)});
  return UniqueFd(fd);
}

// A NUL-terminated array of C strings that owns its texts.
class CStringArray {
 public:
  explicit CStringArray(std::vector<std::string> texts) : texts_(std::move(texts)) {
    for (auto& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

CStringArray child_argv(const ProcessLaunch& launch) {
  std::vector<std::string> texts{launch.program.string()};
  texts.insert(texts.end(), launch.args.begin(), launch.args.end());
  return CStringArray(std::move(texts));
}

std::vector<std::string_view> our_environment() {
  std::vector<std::string_view> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

CStringArray child_environment(const ProcessLaunch& launch, const std::vector<std::string_view>& source) {
  std::vector<std::string> texts;
  for (const std::string_view text : source) {
    const std::string_view name = text.substr(0, text.find('='));
    bool removed = false;
    for (const auto& unwanted : launch.env_remove) removed = removed || equals_ascii_ci(name, unwanted);
    for (const auto& set : launch.env_set) removed = removed || equals_ascii_ci(name, set.first);
    if (!removed) texts.emplace_back(text);
  }
  for (const auto& [name, value] : launch.env_set) texts.push_back(name + "=" + value);
  return CStringArray(std::move(texts));
}

// A NUL inside an argument would silently cut it short in the child (the script would run
// with only its first part), so such a launch is refused.
std::optional<StartError> refuse_unfit(const ProcessLaunch& launch) {
  if (!launch.program.is_absolute()) {
    return StartError{EINVAL, "The program is not named by a full path: " + launch.program.string()};
  }
  if (launch.program.string().find('\0') != std::string::npos) {
    return StartError{EINVAL, "The program path contains a NUL character"};
  }
  for (const auto& arg : launch.args) {
    if (arg.find('\0') != std::string::npos) return StartError{EINVAL, "An argument contains a NUL character"};
  }
  return std::nullopt;
}

// Children start with the default signal handling, whatever this process ignores (SIGPIPE)
// or blocks on the calling thread.
struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() {
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

int exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return exit_status(status);
}

// Waits for the child whatever happens while its outputs are read, so that no child is
// left behind as a zombie.
class ChildWaiter {
 public:
  explicit ChildWaiter(pid_t pid) : pid_(pid) {}
  ~ChildWaiter() {
    if (pid_ > 0) wait_for(pid_);
  }
  ChildWaiter(const ChildWaiter&) = delete;
  ChildWaiter& operator=(const ChildWaiter&) = delete;
  int wait() { return wait_for(std::exchange(pid_, -1)); }

 private:
  pid_t pid_;
};

// Reads both pipes as data arrives until each reaches its end.
void drain_both(UniqueFd& out, UniqueFd& err, ProcessOutput& output) {
  std::string block(k_read_block, '\0');
  pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
  std::string* sinks[2] = {&output.stdout_bytes, &output.stderr_bytes};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      sinks[i]->append(block.data(), static_cast<std::size_t>(n));
    }
  }
}

bool is_runnable_file(const fs::path& path) {
  struct stat facts {};
  return ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::expected<ProcessOutput, StartError> run_and_capture(const ProcessLaunch& launch) {
  if (auto refused = refuse_unfit(launch)) return std::unexpected(*refused);
  auto out = make_pipe();
  if (!out) return std::unexpected(out.error());
  auto err = make_pipe();
  if (!err) return std::unexpected(err.error());

  const CStringArray argv = child_argv(launch);
  const CStringArray envp = child_environment(launch, our_environment());
  FileActions files;
  posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files.actions, out->write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&files.actions, err->write_end.get(), STDERR_FILENO);
  SpawnAttributes attributes;

  pid_t pid = -1;
  const int failure = ::posix_spawn(&pid, launch.program.c_str(), &files.actions, &attributes.attributes,
                                    argv.get(), envp.get());
  // Our copies of the write ends must go, or the pipes would never report their end.
  out->write_end.reset();
  err->write_end.reset();
  if (failure != 0) return std::unexpected(StartError{failure, os_error_text(failure)});

  ChildWaiter child(pid);
  ProcessOutput output;
  drain_both(out->read_end, err->read_end, output);
  out->read_end.reset();
  err->read_end.reset();
  output.status = child.wait();
  return output;
}

namespace {

// Beside the checks of every launch: an environment entry or a working folder cut short by a
// NUL would start the program somewhere else than asked.
std::optional<StartError> refuse_unfit_detached(const ProcessLaunch& launch,
                                                const std::vector<std::string_view>& environment,
                                                const fs::path& working_directory) {
  if (auto refused = refuse_unfit(launch)) return refused;
  for (const auto entry : environment) {
    if (entry.find('\0') != std::string_view::npos) {
      return StartError{EINVAL, "An environment entry contains a NUL character"};
    }
  }
  if (working_directory.string().find('\0') != std::string::npos) {
    return StartError{EINVAL, "The working folder contains a NUL character"};
  }
  return std::nullopt;
}

// Everything the forked processes use, made before the fork: after it only async-signal-safe
// calls are made, so nothing may be allocated there.
struct DetachedStart {
  UniqueFd null_device;
  Pipe report;  // the grandchild reports a failed exec through it; a successful exec closes it
  CStringArray argv;
  CStringArray envp;
  std::string program;
  std::string folder;
};

std::expected<DetachedStart, StartError> prepare_detached_start(const ProcessLaunch& launch,
                                                                const std::vector<std::string_view>& environment,
                                                                const fs::path& working_directory) {
  auto null_device = open_null_device(O_RDWR);
  if (!null_device) return std::unexpected(null_device.error());
  auto report = make_pipe();
  if (!report) return std::unexpected(report.error());
  return DetachedStart{std::move(*null_device), std::move(*report), child_argv(launch),
                       child_environment(launch, environment), launch.program.string(), working_directory.string()};
}

// In a forked process: tells the waiting parent why the start failed.
void report_errno(int report_fd) {
  const int code = errno;
  [[maybe_unused]] auto n = ::write(report_fd, &code, sizeof code);
}

// The grandchild: the null device as its standard descriptors, the default signal handling,
// its working folder, then the program.
[[noreturn]] void exec_detached(const DetachedStart& start, int report_fd) {
  ::dup2(start.null_device.get(), STDIN_FILENO);
  ::dup2(start.null_device.get(), STDOUT_FILENO);
  ::dup2(start.null_device.get(), STDERR_FILENO);
  // A program that outlives us keeps none of our descriptors (a listening socket or a lock held
  // open past our end would be taken for us). The report pipe closes at exec as well.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &default_action, nullptr);
  if (!start.folder.empty() && ::chdir(start.folder.c_str()) != 0) {
    report_errno(report_fd);
    ::_exit(127);
  }
  ::execve(start.program.c_str(), start.argv.get(), start.envp.get());
  report_errno(report_fd);
  ::_exit(127);
}

// The middle process: a session of its own, the grandchild, and its own end at once.
[[noreturn]] void run_middle_process(const DetachedStart& start) {
  const int report_fd = start.report.write_end.get();
  ::setsid();
  const pid_t grandchild = ::fork();
  if (grandchild == 0) exec_detached(start, report_fd);
  if (grandchild < 0) report_errno(report_fd);
  ::_exit(0);
}

// The grandchild's report: nothing when its exec succeeded (the pipe closed empty).
std::expected<void, StartError> read_start_report(UniqueFd& read_end) {
  int code = 0;
  ssize_t n = -1;
  do {
    n = ::read(read_end.get(), &code, sizeof code);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof code)) return std::unexpected(StartError{code, os_error_text(code)});
  return {};
}

std::expected<void, StartError> start_detached_in(const ProcessLaunch& launch, const std::vector<std::string_view>& environment,
                                                  const fs::path& working_directory) {
  if (auto refused = refuse_unfit_detached(launch, environment, working_directory)) return std::unexpected(*refused);
  auto start = prepare_detached_start(launch, environment, working_directory);
  if (!start) return std::unexpected(start.error());

  // Two forks: the middle process ends at once, so the started program belongs to init and
  // never waits as our zombie.
  const pid_t middle = ::fork();
  if (middle < 0) return std::unexpected(StartError{errno, os_error_text(errno)});
  if (middle == 0) run_middle_process(*start);
  start->report.write_end.reset();
  wait_for(middle);
  return read_start_report(start->report.read_end);
}

}  // namespace

std::expected<void, StartError> start_detached(const ProcessLaunch& launch) {
  return start_detached_in(launch, our_environment(), {});
}

std::expected<void, StartError> start_detached(const ProcessLaunch& launch, const FreshStart& fresh) {
  const std::vector<std::string_view> environment(fresh.environment.begin(), fresh.environment.end());
  return start_detached_in(launch, environment, fresh.working_directory);
}

std::expected<fs::path, StartError> find_program_on_path(std::string_view name) {
  const std::string search = get_env("PATH").value_or("");
  std::size_t begin = 0;
  while (begin <= search.size()) {
    std::size_t end = search.find(':', begin);
    if (end == std::string::npos) end = search.size();
    const std::string_view entry = std::string_view(search).substr(begin, end - begin);
    if (!entry.empty() && entry.front() == '/') {
      fs::path candidate = fs::path(entry) / name;
      if (is_runnable_file(candidate)) return candidate;
    }
    begin = end + 1;
  }
  return std::unexpected(StartError{ENOENT, os_error_text(ENOENT)});
}

std::expected<fs::path, StartError> own_executable_path() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(StartError{error.value(), os_error_text(error.value())});
  return path;
}

bool exit_status_is(int status, std::uint32_t windows_code) {
  if (windows_code == 0) return status == 0;
  const int low = static_cast<int>(windows_code & 0xFFu);
  return status == (low == 0 ? 1 : low);
}

}  // namespace qn::platform
