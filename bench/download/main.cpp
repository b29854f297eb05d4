// qn-bench-download: one package served over TLS on 127.0.0.1 by qn-world and by Debian's
// nginx, downloaded by the engine (segmented and single stream, through prepare_download and
// run_download), by curl and by aria2c -x8 -s8, uncapped and with each connection held to
// 40 MiB/s, and once more by the engine under its own 50 MiB/s speed cap. Prints wall time, CPU
// time (user and system apart) and peak memory of every client, the ratios and the goals.
//
//   qn-bench-download [--size-mib N] [--rounds N] [--servers world|nginx|both]
//                     [--download-root DIR]   (e.g. /dev/shm: the downloads on a tmpfs)
#include <sys/vfs.h>
#include <unistd.h>

#include <linux/magic.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.hpp"
#include "client_commands.hpp"
#include "core/file_digest.hpp"
#include "engine_child.hpp"
#include "nginx_server.hpp"
#include "results.hpp"
#include "served_world.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qn::bench;

constexpr std::uint64_t k_connection_rate = 40ull << 20;
constexpr std::uint64_t k_engine_cap_mib = 50;
constexpr std::uint64_t k_largest_size_mib = 4096;
constexpr int k_most_rounds = 10;

enum class ServerKind { world, nginx };

struct Options {
  std::uint64_t size_mib = 512;
  int rounds = 3;
  std::vector<ServerKind> servers = {ServerKind::world, ServerKind::nginx};
  fs::path download_root;  // empty: beside the rest, in the temporary folder
};

struct Planned {
  ClientKind kind;
  std::string client;
  std::uint64_t limit_mib = 0;
};

struct Configuration {
  ServerKind kind;
  std::string server;
  WorldSetup setup;
  std::vector<Planned> clients;
};

const char* server_name(ServerKind kind) { return kind == ServerKind::nginx ? "nginx" : "qn-world"; }

// The engine's single stream runs where the server offers no ranges: the engine's own probe
// then chooses it, so the whole path stays the product's.
std::vector<Configuration> configurations(ServerKind kind) {
  const std::string open = server_label(server_name(kind), false), capped = server_label(server_name(kind), true);
  return {
      {kind, open, {.ranges = true, .rate_per_connection = std::nullopt},
       {{ClientKind::curl, "curl"}, {ClientKind::aria2c, "aria2c -x8 -s8"}, {ClientKind::engine, "engine segmented"},
        {ClientKind::engine, "engine segmented, cap 50", k_engine_cap_mib}}},
      {kind, open, {.ranges = false, .rate_per_connection = std::nullopt}, {{ClientKind::engine, "engine single"}}},
      {kind, capped, {.ranges = true, .rate_per_connection = k_connection_rate},
       {{ClientKind::curl, "curl"}, {ClientKind::aria2c, "aria2c -x8 -s8"}, {ClientKind::engine, "engine segmented"}}},
      {kind, capped, {.ranges = false, .rate_per_connection = k_connection_rate}, {{ClientKind::engine, "engine single"}}},
  };
}

// Segmented downloads under the cap should beat aria2c clearly where the disk is in the way
// (the engine writes behind the transfer) and at least match it on a tmpfs.
ServerGoals goals_for(ServerKind kind, bool downloads_on_tmpfs) {
  if (kind == ServerKind::world) return {.server = server_name(kind), .segmented_over_aria2c = 1.3, .cpu_goals = false};
  return {.server = server_name(kind), .segmented_over_aria2c = downloads_on_tmpfs ? 1.0 : 1.5, .cpu_goals = true};
}

bool on_tmpfs(const fs::path& folder) {
  struct statfs facts {};
  return ::statfs(folder.c_str(), &facts) == 0 && facts.f_type == TMPFS_MAGIC;
}

// A single 40 MiB/s connection is the slowest client; four times its time is surely stuck.
std::chrono::seconds time_limit(std::uint64_t size_mib) {
  return std::chrono::seconds(std::max<std::uint64_t>(120, size_mib * 4 / 40));
}

void clear_downloads(const BenchFolders& folders) {
  std::error_code ignored;
  fs::remove_all(folders.downloads(), ignored);
  fs::create_directories(folders.downloads() / "pkg", ignored);
  // The next run starts without the previous one's dirty pages still to be written.
  ::sync();
}

ClientRun run_client(const Planned& planned, const ServedWorld& world, const BenchFolders& folders,
                     const Options& options, const std::string& digest) {
  ClientCommand command;
  switch (planned.kind) {
    case ClientKind::curl: command = curl_command(world, folders); break;
    case ClientKind::aria2c: command = aria2c_command(world, folders); break;
    case ClientKind::engine: command = engine_command(folders, planned.limit_mib); break;
  }
  clear_downloads(folders);
  if (!command.report.empty()) fs::remove(command.report);
  ClientRun run;
  run.child = run_child(command.argv, folders.logs() / "clients.log", time_limit(options.size_mib));
  if (!command.report.empty()) run.engine = read_engine_report(command.report);

  std::error_code error;
  const auto size = fs::file_size(command.output, error);
  if (run.child.timed_out) {
    run.problem = "timed out";
  } else if (run.child.exit_code != 0) {
    run.problem = fmt::format("exit code {}{}", run.child.exit_code, run.engine ? ": " + run.engine->error : "");
  } else if (error || size != options.size_mib << 20) {
    run.problem = "incomplete file";
  } else if (auto got = qn::hash_file_sha256(command.output); !got || *got != digest) {
    run.problem = "wrong digest";
  } else {
    run.verified = true;
  }
  return run;
}

std::optional<std::uint64_t> small_number(const std::string& value) {
  if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoull(value);
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (arg == "--size-mib") {
      const auto number = small_number(value);
      if (!number || *number < 16 || *number > k_largest_size_mib) return std::nullopt;
      options.size_mib = *number;
    } else if (arg == "--rounds") {
      const auto number = small_number(value);
      if (!number || *number < 1 || *number > k_most_rounds) return std::nullopt;
      options.rounds = static_cast<int>(*number);
    } else if (arg == "--servers") {
      if (value == "world") options.servers = {ServerKind::world};
      else if (value == "nginx") options.servers = {ServerKind::nginx};
      else if (value != "both") return std::nullopt;
    } else if (arg == "--download-root") {
      std::error_code error;
      if (value.empty() || !fs::is_directory(value, error)) return std::nullopt;
      options.download_root = value;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

int run_engine_child_main(int argc, char** argv) {
  EngineChildOptions options;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--pkg-dir") options.pkg_dir = argv[i + 1];
    if (arg == "--report") options.report = argv[i + 1];
    if (arg == "--limit-mib") options.limit_mib = std::stoull(argv[i + 1]);
  }
  if (options.pkg_dir.empty() || options.report.empty()) return 2;
  return run_engine_child(options);
}

int run_benchmark(const Options& options, const BenchFolders& folders) {
  for (const auto& folder : {folders.world(), folders.downloads(), folders.logs()}) fs::create_directories(folder);
  if (auto prepared = prepare_machine(folders); !prepared) return std::fprintf(stderr, "%s\n", prepared.error().c_str()), 1;
  const std::uint64_t size = options.size_mib << 20;
  if (auto written = write_served_file(folders.served_file(), size); !written) {
    return std::fprintf(stderr, "%s\n", written.error().c_str()), 1;
  }
  const auto digest = qn::hash_file_sha256(folders.served_file());
  if (!digest) return std::fprintf(stderr, "cannot digest the served file\n"), 1;

  std::vector<Configuration> planned_runs;
  std::vector<ServerGoals> goals;
  for (const ServerKind kind : options.servers) {
    for (auto& configuration : configurations(kind)) planned_runs.push_back(std::move(configuration));
    goals.push_back(goals_for(kind, on_tmpfs(folders.downloads())));
  }
  std::vector<ResultRow> rows;
  int serial = 0;
  for (const auto& configuration : planned_runs) {
    auto world = configuration.kind == ServerKind::nginx ? start_nginx(folders, configuration.setup, ++serial)
                                                         : ServedWorld::start(folders, configuration.setup, ++serial);
    if (!world) return std::fprintf(stderr, "%s\n", world.error().c_str()), 1;
    const std::size_t first = rows.size();
    for (const auto& planned : configuration.clients) {
      rows.push_back({.server = configuration.server,
                      .client = planned.client,
                      .cap_bytes_per_second = planned.limit_mib << 20,
                      .runs = {}});
    }
    // Rounds go over every client in turn, so a slow spell of the machine spreads over all.
    for (int round = 0; round < options.rounds; ++round) {
      for (std::size_t i = 0; i < configuration.clients.size(); ++i) {
        const Planned& planned = configuration.clients[i];
        ClientRun run = run_client(planned, **world, folders, options, *digest);
        fmt::print(stderr, "  {:<18} {:<26} round {}: {:.2f} s{}\n", configuration.server, planned.client, round + 1,
                   run.child.measured.wall_s, run.verified ? "" : " (" + run.problem + ")");
        rows[first + i].runs.push_back(std::move(run));
      }
    }
  }
  clear_downloads(folders);
  print_table(rows, size, options.rounds, folders.downloads());
  bool met = true;
  for (const auto& server_goals : goals) met = print_goals(rows, size, server_goals) && met;
  fmt::print("\nclients' output: {} (removed at the end)\n", (folders.logs() / "clients.log").string());
  return met ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--engine-child") return run_engine_child_main(argc, argv);
  const auto options = parse_options(argc, argv);
  if (!options) {
    std::fputs("usage: qn-bench-download [--size-mib 16..4096] [--rounds 1..10] [--servers world|nginx|both] "
               "[--download-root DIR]\n",
               stderr);
    return 2;
  }
  const std::string own = fmt::format("qn-bench-download-{}", ::getpid());
  const fs::path root = fs::temp_directory_path() / own;
  const BenchFolders folders{root, options->download_root.empty() ? root / "downloads" : options->download_root / own};
  const int code = run_benchmark(*options, folders);
  std::error_code ignored;
  fs::remove_all(folders.downloads(), ignored);
  fs::remove_all(folders.root, ignored);
  return code;
}
