#pragma once
// The asynchronous runtime of the commands: a few worker threads for command tasks and a
// growing pool for their blocking jobs, so that a dialog, a child process or a download
// preparation never holds the thread that delivers invocations.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace qn::cmds {

class ThreadPool {
 public:
  ThreadPool(std::size_t max_threads, std::chrono::milliseconds idle_exit);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues the job; a thread is started for it while fewer than the maximum run. Jobs must
  // catch their own failures; one that throws is ended quietly.
  void post(std::function<void()> job);

 private:
  void run_thread();

  std::size_t max_threads_;
  std::chrono::milliseconds idle_exit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
};

// The process's two pools; they live until the process ends.
ThreadPool& task_workers();
ThreadPool& blocking_pool();

}  // namespace qn::cmds
