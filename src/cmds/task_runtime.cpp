#include "cmds/task_runtime.hpp"

#include <thread>

namespace qn::cmds {

ThreadPool::ThreadPool(std::size_t max_threads, std::chrono::milliseconds idle_exit)
    : max_threads_(max_threads), idle_exit_(idle_exit) {}

void ThreadPool::post(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  jobs_.push_back(std::move(job));
  // An idle thread serves one queued job; a job beyond them gets a thread of its own, so that
  // a second command never waits behind a dialog that a woken thread has not yet picked up.
  if (jobs_.size() <= idle_ || threads_ >= max_threads_) {
    wake_.notify_one();
    return;
  }
  ++threads_;
  lock.unlock();
  try {
    std::thread([this] { run_thread(); }).detach();
  } catch (...) {
    // No thread to be had: the job waits for a running one; with none at all, run it here
    // rather than lose its answer.
    lock.lock();
    --threads_;
    if (threads_ == 0 && !jobs_.empty()) {
      auto orphan = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      try {
        orphan();
      } catch (...) {
      }
    }
  }
}

void ThreadPool::run_thread() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (jobs_.empty()) {
      ++idle_;
      const bool woke = wake_.wait_for(lock, idle_exit_, [this] { return !jobs_.empty(); });
      --idle_;
      if (!woke) break;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
      // Every job answers its own failures; this only keeps the thread alive.
    }
    lock.lock();
  }
  --threads_;
}

ThreadPool& task_workers() {
  static auto* pool = new ThreadPool(4, std::chrono::seconds(30));
  return *pool;
}

ThreadPool& blocking_pool() {
  static auto* pool = new ThreadPool(64, std::chrono::seconds(10));
  return *pool;
}

}  // namespace qn::cmds
