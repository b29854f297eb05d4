#pragma once
// What the server threads of a running world share: the served state (replaced whole by a new
// scenario), the fault book, the request log and the stop.
#include <chrono>
#include <memory>
#include <mutex>

#include "faults.hpp"
#include "request_log.hpp"
#include "served_state.hpp"
#include "stop_signal.hpp"

namespace qn::world {

struct WorldCore {
  explicit WorldCore(std::optional<std::filesystem::path> log_file) : log(std::move(log_file)) {}

  std::shared_ptr<const ServedState> current() const {
    std::lock_guard lock(state_mutex);
    return state;
  }
  void replace(std::shared_ptr<const ServedState> next) {
    std::lock_guard lock(state_mutex);
    state = std::move(next);
  }

  mutable std::mutex state_mutex;
  std::shared_ptr<const ServedState> state;
  FaultBook faults;
  RequestLog log;
  StopSignal stop;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

}  // namespace qn::world
