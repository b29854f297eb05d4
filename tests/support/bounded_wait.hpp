#pragma once
// Waits that end: a test that waits for something that never comes fails instead of hanging.
#include <chrono>
#include <future>
#include <thread>

namespace qn::test {

// Polls until `condition` holds or `limit` has passed; true when it held.
template <class Condition>
bool wait_until_true(Condition&& condition, std::chrono::milliseconds limit,
                     std::chrono::milliseconds step = std::chrono::milliseconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

// True when the future holds its value within `limit`; its get() then returns at once.
template <class T>
bool ready_within(const std::future<T>& future, std::chrono::milliseconds limit) {
  return future.wait_for(limit) == std::future_status::ready;
}

}  // namespace qn::test
