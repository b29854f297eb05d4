#pragma once
// The world's stop: set once, and every wait of a fault or of the lifetime ends at it.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qn::world {

class StopSignal {
 public:
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }
  bool stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
  }
  // False when the stop came first.
  bool wait_until(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    return !changed_.wait_until(lock, deadline, [&] { return stopped_; });
  }
  bool wait_for(std::chrono::milliseconds time) const { return wait_until(std::chrono::steady_clock::now() + time); }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopped_ = false;
};

}  // namespace qn::world
