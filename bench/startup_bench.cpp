// Start-up of the headless answers: `--version` and `--help` of the real executable, median
// wall time and peak memory of 30 runs each, beside `/bin/true`.
//
//   qn-bench-startup [RUNS]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double k_wall_goal_ms = 10;
constexpr double k_memory_goal_mib = 10;
constexpr auto k_run_limit = std::chrono::seconds(10);

struct Run {
  double wall_ms = -1;  // negative: it did not finish in time or did not start
  long peak_kib = 0;
};

// The child's exit is looked for every 50 µs: a coarser wait would blur a run of a few
// milliseconds.
Run run_once(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) ::_exit(126);
    ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) return {};
    if (Clock::now() - start > k_run_limit) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      return {};
    }
    ::usleep(50);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(), usage.ru_maxrss};
}

template <typename T>
T median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[(values.size() - 1) / 2];
}

// False when a run failed or, for a goal-bearing row, a goal was missed.
bool measure_row(const std::string& label, const std::vector<std::string>& argv, int runs, bool goals) {
  std::vector<double> walls;
  std::vector<long> peaks;
  for (int i = 0; i < runs; ++i) {
    const Run run = run_once(argv);
    if (run.wall_ms < 0) {
      fmt::print("{:<28} failed\n", label);
      return false;
    }
    walls.push_back(run.wall_ms);
    peaks.push_back(run.peak_kib);
  }
  const double wall = median(walls), peak_mib = static_cast<double>(median(peaks)) / 1024;
  const bool met = !goals || (wall <= k_wall_goal_ms && peak_mib <= k_memory_goal_mib);
  fmt::print("{:<28} {:>8.2f} {:>9.1f}{}\n", label, wall, peak_mib,
             goals ? fmt::format("   goal <= {:.0f} ms and <= {:.0f} MiB: {}", k_wall_goal_ms, k_memory_goal_mib,
                                 met ? "met" : "MISSED")
                   : "");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 1000) : 30;
  fmt::print("start-up, median of {} runs\n{:<28} {:>8} {:>9}\n", runs, "program", "wall ms", "peak MiB");
  bool met = measure_row("/bin/true", {"/bin/true"}, runs, false);
  for (const char* option : {"--version", "--help"}) {
    met = measure_row(fmt::format("quillon-installer {}", option), {QN_INSTALLER_EXE, option}, runs, true) && met;
  }
  return met ? 0 : 3;
}
