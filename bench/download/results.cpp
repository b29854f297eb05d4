#include "results.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace qn::bench {
namespace {

constexpr double k_mib = 1048576.0;
constexpr double k_segmented_over_aria2 = 1.3;
constexpr double k_memory_goal_mib = 32.0;
constexpr double k_cap_tolerance = 0.05;

const ResultRow* find_row(const std::vector<ResultRow>& rows, const std::string& server, const std::string& client) {
  for (const auto& row : rows) {
    if (row.server == server && row.client == client) return &row;
  }
  return nullptr;
}

std::optional<Figures> median_figures(const std::vector<ResultRow>& rows, const std::string& server,
                                      const std::string& client, std::uint64_t size) {
  const ResultRow* row = find_row(rows, server, client);
  if (row == nullptr || row->median() == nullptr) return std::nullopt;
  return figures_of(*row->median(), size);
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

const ClientRun* ResultRow::median() const {
  std::vector<const ClientRun*> good;
  for (const auto& run : runs) {
    if (run.verified) good.push_back(&run);
  }
  if (good.empty()) return nullptr;
  std::sort(good.begin(), good.end(),
            [](const ClientRun* a, const ClientRun* b) { return a->child.measured.wall_s < b->child.measured.wall_s; });
  return good[(good.size() - 1) / 2];
}

std::size_t ResultRow::failures() const {
  return static_cast<std::size_t>(std::count_if(runs.begin(), runs.end(), [](const ClientRun& r) { return !r.verified; }));
}

Figures figures_of(const ClientRun& run, std::uint64_t size) {
  const double gib = static_cast<double>(size) / (k_mib * 1024);
  Figures f;
  f.wall_s = run.child.measured.wall_s;
  f.mib_per_s = static_cast<double>(size) / k_mib / f.wall_s;
  f.cpu_s = run.child.measured.cpu_s;
  f.cpu_s_per_gib = f.cpu_s / gib;
  f.peak_mib = static_cast<double>(run.child.measured.peak_rss_kib) / 1024;
  if (run.engine) f.growth_mib = static_cast<double>(run.engine->growth_kib()) / 1024;
  return f;
}

std::optional<CapHolding> cap_holding(const EngineReport& report, std::uint64_t cap) {
  if (cap == 0 || report.seconds <= 0 || report.progress.size() < 2) return std::nullopt;
  CapHolding holding;
  holding.average_mib_per_s = static_cast<double>(report.bytes) / k_mib / report.seconds;
  holding.deviation = holding.average_mib_per_s / (static_cast<double>(cap) / k_mib) - 1;
  holding.slowest_window = 1e300;
  const auto& p = report.progress;
  for (std::size_t i = 0, j = 0; i < p.size(); ++i) {
    j = std::max(j, i);
    while (j < p.size() && p[j].first - p[i].first < 1.0) ++j;
    if (j == p.size()) break;
    const double rate = static_cast<double>(p[j].second - p[i].second) / k_mib / (p[j].first - p[i].first);
    holding.slowest_window = std::min(holding.slowest_window, rate);
    holding.fastest_window = std::max(holding.fastest_window, rate);
  }
  if (holding.slowest_window > 1e299) holding.slowest_window = holding.fastest_window = holding.average_mib_per_s;
  return holding;
}

void print_table(const std::vector<ResultRow>& rows, std::uint64_t size, int rounds) {
  fmt::print("\n{} MiB over TLS on 127.0.0.1, median of {} round(s) by wall time\n", size >> 20, rounds);
  fmt::print("{:<22} {:<26} {:>7} {:>8} {:>7} {:>9} {:>8} {:>10}\n", "server", "client", "wall s", "MiB/s", "cpu s",
             "cpu s/GiB", "peak MiB", "growth MiB");
  for (const auto& row : rows) {
    const ClientRun* run = row.median();
    if (run == nullptr) {
      fmt::print("{:<22} {:<26} failed: {}\n", row.server, row.client, row.runs.empty() ? "" : row.runs.back().problem);
      continue;
    }
    const Figures f = figures_of(*run, size);
    fmt::print("{:<22} {:<26} {:>7.2f} {:>8.1f} {:>7.2f} {:>9.2f} {:>8.1f} {:>10}", row.server, row.client, f.wall_s,
               f.mib_per_s, f.cpu_s, f.cpu_s_per_gib, f.peak_mib, f.growth_mib ? fmt::format("{:.1f}", *f.growth_mib) : "-");
    if (run->engine && !run->engine->mode.empty()) fmt::print("  [{}]", run->engine->mode);
    if (row.failures() > 0) fmt::print("  ({} failed run(s): {})", row.failures(), row.runs.back().problem);
    fmt::print("\n");
  }
}

bool print_goals(const std::vector<ResultRow>& rows, std::uint64_t size) {
  bool all = true;
  fmt::print("\nratios and goals\n");
  const std::string open = "uncapped", capped = "40 MiB/s per conn";
  const auto seg_capped = median_figures(rows, capped, "engine segmented", size);
  const auto aria_capped = median_figures(rows, capped, "aria2c -x8 -s8", size);
  if (seg_capped && aria_capped) {
    const double ratio = seg_capped->mib_per_s / aria_capped->mib_per_s;
    const bool met = ratio >= k_segmented_over_aria2;
    all = all && met;
    fmt::print("  under the cap: segmented / aria2c throughput {:.2f} (goal >= {:.1f}): {}; limit 8 x 40 = 320 MiB/s, "
               "segmented reaches {:.0f}%\n",
               ratio, k_segmented_over_aria2, verdict(met), seg_capped->mib_per_s / 320 * 100);
  } else {
    all = false;
    fmt::print("  under the cap: segmented or aria2c failed\n");
  }
  const auto seg_open = median_figures(rows, open, "engine segmented", size);
  const auto aria_open = median_figures(rows, open, "aria2c -x8 -s8", size);
  if (seg_open && aria_open) {
    fmt::print("  uncapped: segmented / aria2c throughput {:.2f}, cpu per GiB {:.2f}\n", seg_open->mib_per_s / aria_open->mib_per_s,
               seg_open->cpu_s_per_gib / aria_open->cpu_s_per_gib);
  }
  const auto single_open = median_figures(rows, open, "engine single", size);
  const auto curl_open = median_figures(rows, open, "curl", size);
  if (single_open && curl_open) {
    const double speed = single_open->mib_per_s / curl_open->mib_per_s;
    const double cpu = single_open->cpu_s_per_gib / curl_open->cpu_s_per_gib;
    const bool met = speed >= 1.0 && cpu <= 1.0;
    all = all && met;
    fmt::print("  uncapped: single / curl throughput {:.2f} (goal >= 1.00), cpu per GiB {:.2f} (goal <= 1.00): {}\n", speed,
               cpu, verdict(met));
  } else {
    all = false;
    fmt::print("  uncapped: single stream or curl failed\n");
  }
  const auto single_capped = median_figures(rows, capped, "engine single", size);
  const auto curl_capped = median_figures(rows, capped, "curl", size);
  if (single_capped && curl_capped) {
    fmt::print("  under the cap: single / curl throughput {:.2f}, cpu per GiB {:.2f}\n",
               single_capped->mib_per_s / curl_capped->mib_per_s, single_capped->cpu_s_per_gib / curl_capped->cpu_s_per_gib);
  }

  double worst_growth = 0;
  bool any_growth = false;
  for (const auto& row : rows) {
    if (row.client.rfind("engine segmented", 0) != 0) continue;
    for (const auto& run : row.runs) {
      if (!run.verified || !run.engine) continue;
      any_growth = true;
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
    if (row.cap_bytes_per_second == 0) continue;
    const ClientRun* run = row.median();
    const auto holding = run && run->engine ? cap_holding(*run->engine, row.cap_bytes_per_second) : std::nullopt;
    if (!holding) {
      all = false;
      fmt::print("  speed cap: no verified run\n");
      continue;
    }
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
