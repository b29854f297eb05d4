// qn-world: the loopback world as a process. Serves a scenario on 127.0.0.1, prints one JSON
// line with its port, hosts and CA file, routes a simulated machine to it, and stops by itself
// after its lifetime (or at SIGINT / SIGTERM).
#include <signal.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "file_io.hpp"
#include "world.hpp"

namespace {

constexpr const char* k_usage =
    "usage: qn-world --root DIR --scenario FILE [--machine QNSIM_ROOT] [--lifetime SECONDS]\n";
constexpr std::uint64_t k_scenario_cap = 16u << 20;
constexpr long k_longest_lifetime = 86400;

int fail(const std::string& text) {
  std::fprintf(stderr, "qn-world: %s\n", text.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> root, scenario_file, machine;
  long lifetime = 600;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--root" && has_value) {
      root = argv[++i];
    } else if (arg == "--scenario" && has_value) {
      scenario_file = argv[++i];
    } else if (arg == "--machine" && has_value) {
      machine = argv[++i];
    } else if (arg == "--lifetime" && has_value) {
      const std::string text = argv[++i];
      if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return fail("--lifetime needs whole seconds");
      }
      lifetime = std::stol(text);
      if (lifetime < 1 || lifetime > k_longest_lifetime) return fail("--lifetime is 1 to 86400 seconds");
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(k_usage, stdout);
      return 0;
    } else {
      std::fputs(k_usage, stderr);
      return fail("unexpected argument " + arg);
    }
  }
  if (!root || !scenario_file) {
    std::fputs(k_usage, stderr);
    return fail("--root and --scenario are required");
  }
  auto text = qn::world::read_file_capped(*scenario_file, k_scenario_cap);
  if (!text) return fail(text.error());
  const auto scenario = nlohmann::json::parse(*text, nullptr, false);
  if (scenario.is_discarded()) return fail("the scenario file is not JSON");

  // The signals are taken by this thread alone, so a stop request never lands on a server thread.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  qn::world::World::Options options;
  options.root = *root;
  options.scenario = scenario;
  if (machine) options.machine = *machine;
  options.lifetime = std::chrono::seconds(lifetime);
  auto world = qn::world::World::start(std::move(options));
  if (!world) return fail(world.error());

  const std::string line = (*world)->ports_line().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);

  const timespec slice{.tv_sec = 0, .tv_nsec = 200'000'000};
  while (!(*world)->stopped()) {
    if (sigtimedwait(&stop_signals, nullptr, &slice) > 0) break;
  }
  (*world)->stop();
  return 0;
}
