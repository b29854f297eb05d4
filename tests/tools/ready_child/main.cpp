// A stand-in for a freshly started copy of the assistant in the hand-over tests: it records how
// it was started, then behaves as QNTEST_CHILD_MODE says: "signal" sets the ready event and
// exits, "signal-stay" sets it and keeps running, "exit" exits at once, "stay" keeps running
// without setting it. Staying lasts at most QNTEST_CHILD_STAY_MS (default 3000).
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "upkeep/ready_event.hpp"

namespace {

std::string env_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value == nullptr ? fallback : value;
}

}  // namespace

int main(int argc, char** argv) {
  nlohmann::json args = nlohmann::json::array();
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  const char* token = std::getenv("QN_INSTALLER_READY");
  if (const char* log = std::getenv("QNTEST_CHILD_LOG")) {
    std::ofstream out(log, std::ios::app);
    out << nlohmann::json{{"args", args}, {"ready", token ? nlohmann::json(token) : nlohmann::json(nullptr)}}.dump()
        << "\n";
  }
  const std::string mode = env_or("QNTEST_CHILD_MODE", "exit");
  if (token != nullptr && mode.starts_with("signal")) qn::upkeep::signal_ready_event();
  if (mode.ends_with("stay")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(env_or("QNTEST_CHILD_STAY_MS", "3000"))));
  }
  return 0;
}
