#pragma once
// The measured runs of the download benchmark, their medians, the table and the goals.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "engine_child.hpp"

namespace qn::bench {

struct ClientRun {
  ChildRun child;
  std::optional<EngineReport> engine;  // the engine's own report
  bool verified = false;               // the whole file arrived with the right digest
  std::string problem;                 // why it did not, when it did not
};

struct ResultRow {
  std::string server;  // the served world's setup
  std::string client;
  std::uint64_t cap_bytes_per_second = 0;  // the engine's own speed cap, if any
  std::vector<ClientRun> runs;

  // The verified run of median wall time; none when no run succeeded.
  const ClientRun* median() const;
  std::size_t failures() const;
};

struct Figures {
  double wall_s = 0;
  double mib_per_s = 0;
  double cpu_s = 0;
  double cpu_s_per_gib = 0;
  double user_s_per_gib = 0;
  double system_s_per_gib = 0;
  double peak_mib = 0;
  std::optional<double> growth_mib;  // the engine's own memory growth
};

Figures figures_of(const ClientRun& run, std::uint64_t size);

// How the engine's speed cap held: the average over the whole download and the slowest and
// fastest one-second windows of its progress reports.
struct CapHolding {
  double average_mib_per_s = 0;
  double deviation = 0;  // average / cap - 1
  double slowest_window = 0;
  double fastest_window = 0;
};
std::optional<CapHolding> cap_holding(const EngineReport& report, std::uint64_t cap_bytes_per_second);

// The rows' server column: "NAME uncapped" or "NAME 40 MiB/s/conn".
std::string server_label(const std::string& name, bool capped);

struct ServerGoals {
  std::string server;                 // the name in server_label
  double segmented_over_aria2c = 1;   // throughput under the per-connection cap
  bool cpu_goals = false;             // CPU per GiB against curl and aria2c counts too
};

void print_table(const std::vector<ResultRow>& rows, std::uint64_t size, int rounds, const std::filesystem::path& downloads);

// Prints one server's ratios and goals; false when a goal was missed.
bool print_goals(const std::vector<ResultRow>& rows, std::uint64_t size, const ServerGoals& goals);

}  // namespace qn::bench
