/*
 * Reduces the repeated runs of each server and client pair to one representative run, converts it
 * to rates and per-GiB costs, and prints the results as a table and as goals. Both printers take
 * the run from ResultRow::median and convert it with figures_of, so table and ratios rest on the
 * same numbers. print_goals finds its rows by the text of their server and client names, so
 * whoever fills the rows has to use the same strings. No state is kept between calls.
 */
#include "results.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace qn::bench {
namespace {

constexpr double k_mib = 1048576.0;
constexpr double k_segmented_cpu_over_aria2 = 1.5;
constexpr double k_memory_goal_mib = 32.0;
constexpr double k_cap_tolerance = 0.05;

// Returns the first match, as a pointer into rows that holds as long as the vector is not changed.
const ResultRow* find_row(const std::vector<ResultRow>& rows, const std::string& server, const std::string& client) {
  for (const auto& row : rows) {
    if (row.server == server && row.client == client) return &row;
  }
  return nullptr;
}

// A pair that was never run and a pair without a verified run both give nullopt, so callers treat
// them alike.
std::optional<Figures> median_figures(const std::vector<ResultRow>& rows, const std::string& server,
                                      const std::string& client, std::uint64_t size) {
  const ResultRow* row = find_row(rows, server, client);
  if (row == nullptr || row->median() == nullptr) return std::nullopt;
  return figures_of(*row->median(), size);
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

// Sorts pointers, so runs keeps its order. The result points into runs and is valid until that
// vector changes.
const ClientRun* ResultRow::median() const {
  std::vector<const ClientRun*> good;
  for (const auto& run : runs) {
    if (run.verified) good.push_back(&run);
  }
  if (good.empty()) return nullptr;
  std::sort(good.begin(), good.end(),
            [](const ClientRun* a, const ClientRun* b) { return a->child.measured.wall_s < b->child.measured.wall_s; });
  // The lower middle for an even count: 4 good runs give index 1, the second fastest, and 5 give
  // index 2. Taking a real run instead of averaging two keeps wall time, CPU and memory from the
  // same download.
  return good[(good.size() - 1) / 2];
}

std::size_t ResultRow::failures() const {
  return static_cast<std::size_t>(std::count_if(runs.begin(), runs.end(), [](const ClientRun& r) { return !r.verified; }));
}

// Size is in bytes and has to be above zero, as does the wall time, because both are divisors. A 1
// GiB file fetched in 4 s with 2 s of CPU gives 256 MiB/s and 2 CPU seconds per GiB.
Figures figures_of(const ClientRun& run, std::uint64_t size) {
  const double gib = static_cast<double>(size) / (k_mib * 1024);
  Figures f;
  f.wall_s = run.child.measured.wall_s;
  f.mib_per_s = static_cast<double>(size) / k_mib / f.wall_s;
  f.cpu_s = run.child.measured.cpu_s;
  f.cpu_s_per_gib = f.cpu_s / gib;
  f.user_s_per_gib = run.child.measured.user_s / gib;
  f.system_s_per_gib = run.child.measured.system_s / gib;
  f.peak_mib = static_cast<double>(run.child.measured.peak_rss_kib) / 1024;
  // Clients without an engine report leave the growth unset, which the table shows as "-".
  if (run.engine) f.growth_mib = static_cast<double>(run.engine->growth_kib()) / 1024;
  return f;
}

// Each progress entry is a pair of seconds and bytes so far. Without a cap, a positive duration
// and two entries there is nothing to compare, hence nullopt.
std::optional<CapHolding> cap_holding(const EngineReport& report, std::uint64_t cap) {
  if (cap == 0 || report.seconds <= 0 || report.progress.size() < 2) return std::nullopt;
  CapHolding holding;
  holding.average_mib_per_s = static_cast<double>(report.bytes) / k_mib / report.seconds;
  // Signed: with a cap of 40 MiB/s an average of 41 gives +0.025 and an average of 39 gives
  // -0.025.
  holding.deviation = holding.average_mib_per_s / (static_cast<double>(cap) / k_mib) - 1;
  // Larger than a real rate, so the first window replaces it; it also marks below that no window
  // was found.
  holding.slowest_window = 1e300;
  const auto& p = report.progress;
  // For each start i, j moves to the first entry at least one second later. Because j never moves
  // back, the whole scan is linear; it relies on the times not decreasing.
  for (std::size_t i = 0, j = 0; i < p.size(); ++i) {
    j = std::max(j, i);
    while (j < p.size() && p[j].first - p[i].first < 1.0) ++j;
    // Later starts have even less time left, so no further full second can follow.
    if (j == p.size()) break;
    // Divides by the real span, not by one second: 50 MiB between entries 1.25 s apart count as 40
    // MiB/s.
    const double rate = static_cast<double>(p[j].second - p[i].second) / k_mib / (p[j].first - p[i].first);
    holding.slowest_window = std::min(holding.slowest_window, rate);
    holding.fastest_window = std::max(holding.fastest_window, rate);
  }
  // No two entries were a second apart, so the average stands in for both windows and the marker
  // value never reaches the output.
  if (holding.slowest_window > 1e299) holding.slowest_window = holding.fastest_window = holding.average_mib_per_s;
  return holding;
}

// This text is also the key by which print_goals looks up rows. The 40 is fixed here and again in
// the 320 MiB/s limit, so the two change together.
std::string server_label(const std::string& name, bool capped) {
  return name + (capped ? " 40 MiB/s/conn" : " uncapped");
}

void print_table(const std::vector<ResultRow>& rows, std::uint64_t size, int rounds, const std::filesystem::path& downloads) {
  fmt::print("\n{} MiB over TLS on 127.0.0.1, downloads in {}, median of {} round(s) by wall time\n", size >> 20,
             downloads.parent_path().string(), rounds);
  fmt::print("{:<24} {:<26} {:>7} {:>8} {:>7} {:>9} {:>8} {:>8} {:>8} {:>10}\n", "server", "client", "wall s", "MiB/s",
             "cpu s", "cpu s/GiB", "user/GiB", "sys/GiB", "peak MiB", "growth MiB");
  for (const auto& row : rows) {
    const ClientRun* run = row.median();
    // A row without a verified run still gets a line, with the problem of its last run in place of
    // figures.
    if (run == nullptr) {
      fmt::print("{:<24} {:<26} failed: {}\n", row.server, row.client, row.runs.empty() ? "" : row.runs.back().problem);
      continue;
    }
    const Figures f = figures_of(*run, size);
    fmt::print("{:<24} {:<26} {:>7.2f} {:>8.1f} {:>7.2f} {:>9.2f} {:>8.2f} {:>8.2f} {:>8.1f} {:>10}", row.server, row.client,
               f.wall_s, f.mib_per_s, f.cpu_s, f.cpu_s_per_gib, f.user_s_per_gib, f.system_s_per_gib, f.peak_mib,
               f.growth_mib ? fmt::format("{:.1f}", *f.growth_mib) : "-");
    if (run->engine && !run->engine->mode.empty()) fmt::print("  [{}]", run->engine->mode);
    if (row.failures() > 0) fmt::print("  ({} failed run(s): {})", row.failures(), row.runs.back().problem);
    fmt::print("\n");
  }
}

namespace {

// One "A / B" line: throughput and CPU per GiB ratios, each against its goal where one is set.
struct RatioGoal {
  std::optional<double> min_speed;
  std::optional<double> max_cpu;
};

// Returns whether the goals that are set were met; a pair with no goals is printed for information
// and returns true.
bool print_ratio(const std::vector<ResultRow>& rows, std::uint64_t size, const std::string& server, const std::string& ours,
                 const std::string& theirs, const RatioGoal& goal) {
  const auto a = median_figures(rows, server, ours, size);
  const auto b = median_figures(rows, server, theirs, size);
  if (!a || !b) {
    fmt::print("  {}: {} or {} failed\n", server, ours, theirs);
    // A missing side fails the line when a goal depends on it.
    return !goal.min_speed && !goal.max_cpu;
  }
  // With 300 against 250 MiB/s and 1.5 against 1.2 CPU seconds per GiB, the ratios are 1.20 and
  // 1.25. Higher is better for the first, lower for the second.
  const double speed = a->mib_per_s / b->mib_per_s, cpu = a->cpu_s_per_gib / b->cpu_s_per_gib;
  const bool met = (!goal.min_speed || speed >= *goal.min_speed) && (!goal.max_cpu || cpu <= *goal.max_cpu);
  fmt::print("  {}: {} / {} throughput {:.2f}{}, cpu per GiB {:.2f}{}{}\n", server, ours, theirs, speed,
             goal.min_speed ? fmt::format(" (goal >= {:.2f})", *goal.min_speed) : "", cpu,
             goal.max_cpu ? fmt::format(" (goal <= {:.2f})", *goal.max_cpu) : "",
             goal.min_speed || goal.max_cpu ? fmt::format(": {}", verdict(met)) : "");
  return met;
}

}  // namespace

bool print_goals(const std::vector<ResultRow>& rows, std::uint64_t size, const ServerGoals& goals) {
  const std::string open = server_label(goals.server, false), capped = server_label(goals.server, true);
  const std::string segmented = "engine segmented", single = "engine single", aria2c = "aria2c -x8 -s8";
  // With cpu_goals off this yields no goal, so the ratio is still printed but without a verdict.
  const auto cpu_goal = [&](double most) { return goals.cpu_goals ? std::optional(most) : std::nullopt; };
  fmt::print("\nratios and goals against {}\n", goals.server);
  bool all = print_ratio(rows, size, capped, segmented, aria2c,
                         {.min_speed = goals.segmented_over_aria2c, .max_cpu = cpu_goal(k_segmented_cpu_over_aria2)});
  if (const auto seg = median_figures(rows, capped, segmented, size)) {
    // The server's rate holds per connection, so 8 segments at 40 MiB/s bound the total; 304 MiB/s
    // would print as 95%.
    fmt::print("  {}: limit 8 x 40 = 320 MiB/s, segmented reaches {:.0f}%\n", capped, seg->mib_per_s / 320 * 100);
  }
  // The call stands left of the && so that it runs, and prints its line, even after an earlier
  // goal was missed.
  all = print_ratio(rows, size, open, segmented, aria2c, {.min_speed = std::nullopt, .max_cpu = cpu_goal(k_segmented_cpu_over_aria2)}) && all;
  all = print_ratio(rows, size, open, single, "curl", {.min_speed = 1.0, .max_cpu = 1.0}) && all;
  // The speed goal goes through cpu_goal too, so without cpu_goals this whole line is
  // informational.
  all = print_ratio(rows, size, capped, single, "curl", {.min_speed = cpu_goal(1.0), .max_cpu = cpu_goal(1.0)}) && all;

  double worst_growth = 0;
  bool any_growth = false;
  for (const auto& row : rows) {
    // Prefix matching takes in both labels of the server and client names with a suffix after
    // "engine segmented". The added space keeps a server called "web" from matching "web2
    // uncapped".
    if (row.client.rfind(segmented, 0) != 0 || row.server.rfind(goals.server + " ", 0) != 0) continue;
    for (const auto& run : row.runs) {
      if (!run.verified || !run.engine) continue;
      any_growth = true;
      // Takes the maximum over the verified runs, not the median run, so one run with a large
      // growth is enough to miss the goal.
      worst_growth = std::max(worst_growth, static_cast<double>(run.engine->growth_kib()) / 1024);
    }
  }
  if (any_growth) {
    const bool met = worst_growth < k_memory_goal_mib;
    all = all && met;
    fmt::print("  memory: the engine's largest growth with 8 segments {:.1f} MiB (goal < {:.0f}): {}\n", worst_growth,
               k_memory_goal_mib, verdict(met));
  }

  for (const auto& row : rows) {
    // The engine's own cap is judged on the server without a per-connection rate, where that rate
    // cannot do the limiting in its place.
    if (row.cap_bytes_per_second == 0 || row.server != open) continue;
    const ClientRun* run = row.median();
    const auto holding = run && run->engine ? cap_holding(*run->engine, row.cap_bytes_per_second) : std::nullopt;
    if (!holding) {
      all = false;
      fmt::print("  speed cap: no verified run\n");
      continue;
    }
    // Too slow misses the goal as much as too fast: for a cap of 100 MiB/s, averages from about 95
    // to 105 pass. The one-second windows are printed but not judged.
    const bool met = std::abs(holding->deviation) <= k_cap_tolerance;
    all = all && met;
    fmt::print("  speed cap {:.0f} MiB/s: held at {:.2f} MiB/s over the whole download ({:+.1f}%, goal within {:.0f}%): {}; "
               "one-second windows {:.1f} to {:.1f} MiB/s\n",
               static_cast<double>(row.cap_bytes_per_second) / k_mib, holding->average_mib_per_s, holding->deviation * 100,
               k_cap_tolerance * 100, verdict(met), holding->slowest_window, holding->fastest_window);
  }
  return all;
}

}  // namespace qn::bench
