#pragma once
// Measuring a piece of work the way the benchmarks report it: wall time, CPU time of this
// process (or of a child), and peak memory.
#include <sys/resource.h>
#include <sys/time.h>

#include <chrono>
#include <functional>
#include <string>

namespace qn::bench {

struct Measurement {
  double wall_s = 0;
  double cpu_s = 0;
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

}  // namespace qn::bench
