#pragma once
// A probe on a scoped thread of its own: the caller goes on with its work and joins the probe
// where it needs the answer. A probe that throws, or whose thread cannot be started, has no
// answer; the caller decides what that counts as.
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace qn::diagnostics {

template <class T>
class ProbeThread {
 public:
  explicit ProbeThread(std::function<T()> body) : body_(std::move(body)) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (...) {
      // No thread: the answer stays missing.
    }
  }
  ProbeThread(const ProbeThread&) = delete;
  ProbeThread& operator=(const ProbeThread&) = delete;
  ~ProbeThread() {
    if (thread_.joinable()) thread_.join();
  }

  std::optional<T> join() {
    if (thread_.joinable()) thread_.join();
    return std::move(result_);
  }

 private:
  void run() {
    try {
      result_.emplace(body_());
    } catch (...) {
      result_.reset();
    }
  }

  std::function<T()> body_;
  std::optional<T> result_;
  std::thread thread_;
};

}  // namespace qn::diagnostics
