#include "download/chunk_channel.hpp"

namespace qn::download {

bool ChunkChannel::send(ChunkMessage message) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < k_capacity || abandoned_.load(); });
  if (abandoned_.load()) return false;
  // Only a receiver that found the queue empty can be waiting for this message.
  const bool was_empty = queue_.empty();
  queue_.push_back(std::move(message));
  if (was_empty) changed_.notify_all();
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
    // Only a sender that found the queue full can be waiting for this room.
    const bool was_full = queue_.size() >= k_capacity;
    out = std::move(queue_.front());
    queue_.pop_front();
    if (was_full) changed_.notify_all();
    return Wait::message;
  }
  return closed_ ? Wait::closed : Wait::timeout;
}

std::string ChunkChannel::take_spare() {
  std::lock_guard lock(mutex_);
  if (spares_.empty()) return {};
  std::string block = std::move(spares_.back());
  spares_.pop_back();
  return block;
}

void ChunkChannel::give_back(std::string block) {
  std::lock_guard lock(mutex_);
  if (spares_.size() < k_most_spares && !abandoned_.load()) spares_.push_back(std::move(block));
}

void ChunkChannel::set_target(WriteTarget target) {
  {
    std::lock_guard held(write_mutex_);
    target_ = std::move(target);
  }
  decline_target();
}

void ChunkChannel::hold_after_first() {
  std::lock_guard lock(mutex_);
  target_state_ = TargetState::held;
}

void ChunkChannel::decline_target() {
  std::lock_guard lock(mutex_);
  target_state_ = TargetState::decided;
  changed_.notify_all();
}

ChunkChannel::Delivery ChunkChannel::begin_delivery() {
  Delivery delivery;
  {
    std::unique_lock lock(mutex_);
    if (target_state_ == TargetState::held && first_delivered_) {
      changed_.wait(lock, [this] { return target_state_ != TargetState::held || abandoned_.load(); });
    }
    // The first block goes as bytes: the consumer looks at it before it opens the file.
    if (target_state_ == TargetState::held) first_delivered_ = true;
  }
  delivery.write_lock = std::unique_lock(write_mutex_);
  if (abandoned_.load()) {
    delivery.write_lock.unlock();
    delivery.gone = true;
    return delivery;
  }
  if (target_) delivery.target = &*target_;
  return delivery;
}

void ChunkChannel::abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_.store(true);
    queue_.clear();
    spares_.clear();
    changed_.notify_all();
  }
  // A write under way ends before this returns; the reader sees the flag before the next.
  std::lock_guard held(write_mutex_);
  target_.reset();
}

bool ChunkChannel::stop_requested() const {
  if (abandoned_.load()) return true;
  const std::atomic<bool>* flag = stop_flag_.load();
  return flag != nullptr && flag->load();
}

}  // namespace qn::download
