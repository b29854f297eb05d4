/*
 * Generates the package file, sets up this process's environment for the simulated machine, and
 * runs a qn-world process that serves the file on 127.0.0.1. ServedWorld::start writes a scenario,
 * spawns the process and polls its output file until a first JSON line names the port and the CA
 * file. The resulting object owns the process and stops it when destroyed. prepare_machine has to
 * come before the children that should inherit its environment, and the world and log folders must
 * exist before files are written into them.
 */
#include "served_world.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench_support.hpp"
#include "server_process.hpp"
#include "sim_machine.hpp"
#include "net/service_hosts.hpp"
#include "sources/package_files.hpp"

namespace qn::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Hashing a 1 GiB file and making the TLS identity take a few seconds; a world that has not
// spoken by then is broken.
constexpr auto k_start_limit = std::chrono::seconds(90);
constexpr long k_world_lifetime_s = 3600;

// The rate limit is expressed as a fault on the CDN's download endpoint; without one the list
// stays an empty array. The file is given by name alone, and start passes its folder as --root.
nlohmann::json scenario_of(const WorldSetup& setup, const fs::path& served) {
  nlohmann::json faults = nlohmann::json::array();
  if (setup.rate_per_connection) {
    faults.push_back({{"endpoint", "cdn.get"}, {"kind", "rate"}, {"bytes_per_second", *setup.rate_per_connection}});
  }
  return {{"packages", {{"bench", {{"file", served.filename().string()}, {"version", "1.2.3.4"}, {"arch", "x64"}}}}},
          {"cdn", {{"x64", {{"package", "bench"}, {"ranges", setup.ranges}}}}},
          {"faults", faults}};
}

std::optional<nlohmann::json> first_line_of(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  // Reaching the end of the file before a newline sets eof, so a half-written line counts as not
  // there yet and the caller reads again later.
  if (!std::getline(in, line) || in.eof()) return std::nullopt;  // a line is complete with its newline
  // The false turns exceptions off; text that is not JSON comes back as a discarded value.
  auto value = nlohmann::json::parse(line, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

std::string package_path() {
  const std::string url = sources::cdn_package_url_x64();
  return url.substr(fmt::format("https://{}", net::k_vendor_cdn_host).size());
}

// Changes the environment of the whole process, so call it before other threads run that may read
// it.
std::expected<void, std::string> prepare_machine(const BenchFolders& folders) {
  if (auto entered = enter_simulated_machine(QN_WINSIM_EXE, folders.machine(), folders.logs() / "winsim.log"); !entered) {
    return entered;
  }
  // Every client goes straight to 127.0.0.1, never through a proxy of this machine.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                           "NO_PROXY"}) {
    ::unsetenv(name);
  }
  return {};
}

// The seed is fixed, so the same size gives the same bytes on each call. An existing file is
// overwritten.
std::expected<void, std::string> write_served_file(const fs::path& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected("cannot create " + path.string());
  std::vector<std::uint64_t> block((1u << 20) / sizeof(std::uint64_t));
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t done = 0; done < size;) {
    for (auto& word : block) {  // xorshift64*: cheap, and no block repeats another
      state ^= state >> 12, state ^= state << 25, state ^= state >> 27;
      word = state * 0x2545F4914F6CDD1Dull;
    }
    // The last block is cut to what is left: 2.5 MiB is written as 1, 1 and 0.5 MiB.
    const std::uint64_t piece = std::min<std::uint64_t>(size - done, block.size() * sizeof(std::uint64_t));
    const auto* bytes = reinterpret_cast<const char*>(block.data());
    // write may take fewer bytes than offered, so the rest of the piece is offered again from
    // where it stopped.
    for (std::uint64_t written = 0; written < piece;) {
      const ssize_t n = ::write(fd, bytes + written, piece - written);
      if (n <= 0) {
        ::close(fd);
        return std::unexpected("cannot write " + path.string());
      }
      written += static_cast<std::uint64_t>(n);
    }
    done += piece;
  }
  ::close(fd);
  return {};
}

// The serial goes into the file names, so worlds with different serials keep separate scenarios
// and logs.
std::expected<std::unique_ptr<ServedWorld>, std::string> ServedWorld::start(const BenchFolders& folders,
                                                                            const WorldSetup& setup, int serial) {
  const fs::path scenario = folders.logs() / fmt::format("scenario-{}.json", serial);
  const fs::path out = folders.logs() / fmt::format("world-{}.out", serial);
  const fs::path err = folders.logs() / fmt::format("world-{}.err", serial);
  {
    // The block closes the stream, and so flushes the scenario, before the process that reads it
    // is started.
    std::ofstream file(scenario);
    file << scenario_of(setup, folders.served_file()).dump();
    if (!file) return std::unexpected("cannot write " + scenario.string());
  }
  const std::vector<std::string> argv = {QN_WORLD_EXE,    "--root",    folders.world().string(),
                                         "--scenario",    scenario.string(), "--machine",
                                         folders.machine().string(), "--lifetime", std::to_string(k_world_lifetime_s)};
  const auto spawned = spawn_server({.argv = argv, .out = out, .err = err, .unprivileged = false});
  if (!spawned) return std::unexpected(spawned.error());
  const pid_t pid = *spawned;
  const auto deadline = Clock::now() + k_start_limit;
  while (Clock::now() < deadline) {
    int status = 0;
    // waitpid has already reaped the process here, so stop_server must not be called: the pid may
    // by now belong to another process.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return std::unexpected(fmt::format("qn-world ended at start (see {})", err.string()));
    }
    if (auto line = first_line_of(out)) {
      // The first line is complete and will not change, so waiting longer for the missing key is
      // pointless.
      if (!line->contains("port") || !line->contains("ca_file")) break;
      // From here the object owns the pid. The constructor is private, which rules out
      // std::make_unique.
      return std::unique_ptr<ServedWorld>(
          new ServedWorld(pid, (*line)["port"].get<int>(), fs::path((*line)["ca_file"].get<std::string>())));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Reached on timeout and on an unusable first line; in both cases the child has not been reaped
  // and has to be stopped here.
  stop_server(pid);
  return std::unexpected(fmt::format("qn-world did not start (see {})", err.string()));
}

// May block for up to stop_server's default limit while the process shuts down.
ServedWorld::~ServedWorld() { stop_server(pid_); }

// Clients keep the CDN's host name in the URL and for TLS, while the connection itself goes to the
// loopback port.
std::string ServedWorld::connect_to() const { return fmt::format("{}:443:127.0.0.1:{}", net::k_vendor_cdn_host, port_); }

std::string ServedWorld::url_with_port() const {
  return fmt::format("https://{}:{}{}", net::k_vendor_cdn_host, port_, package_path());
}

}  // namespace qn::bench
