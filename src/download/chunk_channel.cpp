#include "download/chunk_channel.hpp"

namespace qn::download {

bool ChunkChannel::send(ChunkMessage message) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < k_capacity || abandoned_.load(); });
  if (abandoned_.load()) return false;
  queue_.push_back(std::move(message));
  changed_.notify_all();
  return true;
}

void ChunkChannel::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

ChunkChannel::Wait ChunkChannel::receive_for(std::chrono::milliseconds timeout, ChunkMessage& out) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [this] { return !queue_.empty() || closed_; });
  if (!queue_.empty()) {
    out = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();
    return Wait::message;
  }
  return closed_ ? Wait::closed : Wait::timeout;
}

void ChunkChannel::abandon() {
  std::lock_guard lock(mutex_);
  abandoned_.store(true);
  queue_.clear();
  changed_.notify_all();
}

bool ChunkChannel::stop_requested() const {
  if (abandoned_.load()) return true;
  const std::atomic<bool>* flag = stop_flag_.load();
  return flag != nullptr && flag->load();
}

}  // namespace qn::download
