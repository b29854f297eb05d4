#include "download/write_behind.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace qn::download {

struct WriteBehind::Shared {
  Flush flush;
  std::uint64_t step = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t unflushed = 0;
  bool started = false;
  bool stopping = false;
  bool running = false;  // the thread is alive
  std::optional<std::error_code> failure;
};

WriteBehind::WriteBehind(const platform::File& file, std::uint64_t step) : shared_(std::make_shared<Shared>()) {
  shared_->step = step;
  auto copy = file.duplicate();
  if (!copy) return;
  auto handle = std::make_shared<platform::File>(std::move(*copy));
  shared_->flush = [handle] { return handle->flush_to_disk(); };
}

WriteBehind::WriteBehind(Flush flush, std::uint64_t step) : shared_(std::make_shared<Shared>()) {
  shared_->flush = std::move(flush);
  shared_->step = step;
}

WriteBehind::~WriteBehind() {
  std::lock_guard lock(shared_->mutex);
  shared_->stopping = true;
  shared_->changed.notify_all();
}

void WriteBehind::wrote(std::uint64_t length) {
  Shared* shared = shared_.get();
  std::lock_guard held(shared->mutex);
  shared->unflushed += length;
  if (shared->unflushed < shared->step || shared->stopping || !shared->flush) return;
  if (shared->started) {
    shared->changed.notify_all();
    return;
  }
  shared->started = true;
  try {
    std::thread([shared = shared_] {
      try {
        std::unique_lock lock(shared->mutex);
        for (;;) {
          shared->changed.wait(lock, [&] { return shared->stopping || shared->unflushed >= shared->step; });
          if (shared->stopping) break;
          shared->unflushed = 0;
          lock.unlock();
          platform::OsResult<void> flushed;
          try {
            flushed = shared->flush();
          } catch (...) {
            flushed = std::unexpected(std::make_error_code(std::errc::io_error));
          }
          lock.lock();
          if (!flushed && !shared->failure) shared->failure = flushed.error();
        }
      } catch (...) {
        std::lock_guard lock(shared->mutex);
        if (!shared->failure) shared->failure = std::make_error_code(std::errc::io_error);
      }
      std::lock_guard lock(shared->mutex);
      shared->running = false;
      shared->changed.notify_all();
    }).detach();
    shared->running = true;
  } catch (...) {
    shared->flush = nullptr;  // no thread: the final flush does all the work, as before
  }
}

platform::OsResult<void> WriteBehind::finish() {
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->changed.notify_all();
  shared_->changed.wait(lock, [&] { return !shared_->running; });
  if (shared_->failure) return std::unexpected(*shared_->failure);
  return {};
}

}  // namespace qn::download
