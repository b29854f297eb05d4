#pragma once
// Measuring a piece of work the way the benchmarks report it: wall time, CPU time of this
// process (or of a child), and peak memory.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qn::bench {

struct Measurement {
  double wall_s = 0;
  double cpu_s = 0;
  double user_s = 0;  // cpu_s = user_s + system_s where both are known
  double system_s = 0;
  long peak_rss_kib = 0;
};

inline double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

inline double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

// Work done inside this process.
inline Measurement measure(const std::function<void()>& work) {
  const double cpu_before = cpu_seconds(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  work();
  Measurement m;
  m.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.cpu_s = cpu_seconds(RUSAGE_SELF) - cpu_before;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  m.peak_rss_kib = usage.ru_maxrss;
  return m;
}

// A child started by `work` and waited for there; its CPU time comes from RUSAGE_CHILDREN.
inline Measurement measure_children(const std::function<void()>& work) {
  const double cpu_before = cpu_seconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  work();
  Measurement m;
  m.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.cpu_s = cpu_seconds(RUSAGE_CHILDREN) - cpu_before;
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  m.peak_rss_kib = usage.ru_maxrss;
  return m;
}

// One program run as a child and measured alone: its own rusage from wait4, so the peak
// memory is this child's and not the largest of every child so far.
struct ChildRun {
  Measurement measured;
  int exit_code = -1;   // 128 + the signal for a killed child; -1 when it could not start
  bool timed_out = false;
};

// Starts argv[0] (searched on PATH) with standard input from /dev/null and standard output and
// error appended to `log` (or /dev/null), and waits at most `limit`: a child still running then
// is killed.
inline ChildRun run_child(const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& log,
                          std::chrono::seconds limit) {
  ChildRun run;
  if (argv.empty()) return run;
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const std::string log_path = log ? log->string() : std::string("/dev/null");

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return run;
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in < 0 || out < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  const auto deadline = start + limit;
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) return run;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      run.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.measured.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.measured.user_s = seconds_of(usage.ru_utime);
  run.measured.system_s = seconds_of(usage.ru_stime);
  run.measured.cpu_s = run.measured.user_s + run.measured.system_s;
  run.measured.peak_rss_kib = usage.ru_maxrss;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return run;
}

}  // namespace qn::bench
