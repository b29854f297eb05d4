#pragma once
// The engine's side of the benchmark, run in a child process of its own so that its CPU time
// and memory are its own: a simulated installation downloads the package through
// prepare_download and run_download, the real path, and writes what it saw to a report.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qn::bench {

struct EngineChildOptions {
  std::filesystem::path pkg_dir;
  std::filesystem::path report;
  std::uint64_t limit_mib = 0;  // the `limit_mib` setting; 0: none
};

struct EngineReport {
  bool ok = false;
  std::string error;
  std::uint64_t bytes = 0;
  double seconds = 0;          // prepare_download to the end of run_download
  long rss_before_kib = 0;     // resident set just before the download
  long hwm_after_kib = 0;      // the process's high-water mark after it
  std::string mode;            // what the engine's log says it did: "segmented N" or "single"
  std::vector<std::pair<double, std::uint64_t>> progress;  // (seconds since the start, bytes)
  std::vector<std::pair<double, std::string>> log;          // the engine's log lines with their times

  long growth_kib() const { return hwm_after_kib - rss_before_kib; }
};

// The child's whole work; the exit code is 0 when the download succeeded.
int run_engine_child(const EngineChildOptions& options);

std::optional<EngineReport> read_engine_report(const std::filesystem::path& path);

}  // namespace qn::bench
