#pragma once
// The bounded channel between a response's reader thread and its consumer: at most four
// blocks wait in it, the reader waits while it is full, and either side may go away first.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace qn::download {

struct ReadFailure {
  std::string text;
};

using ChunkMessage = std::variant<std::string, ReadFailure>;

class ChunkChannel {
 public:
  static constexpr std::size_t k_capacity = 4;
  static constexpr std::size_t k_most_spares = 2;

  // Waits while the channel is full; false once the receiver is gone (the message is dropped).
  bool send(ChunkMessage message);
  // The sender is done; the receiver sees the end after the waiting messages.
  void close();

  enum class Wait { message, timeout, closed };
  Wait receive_for(std::chrono::milliseconds timeout, ChunkMessage& out);

  // Blocks travel back for reuse: the sender reads into a spare when there is one, so a
  // download keeps a few buffers whose pages stay mapped instead of faulting in fresh ones
  // for every block. Empty when none is spare.
  std::string take_spare();
  void give_back(std::string block);

  // The receiver is gone: a waiting or later send returns false at once.
  void abandon();
  bool abandoned() const { return abandoned_.load(); }

  // The flag a response's head wait also stops on; null once the head is in, so the reader
  // thread never looks at a state it does not own.
  void watch_stop_flag(const std::atomic<bool>* flag) { stop_flag_.store(flag); }
  bool stop_requested() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ChunkMessage> queue_;
  std::vector<std::string> spares_;
  bool closed_ = false;
  std::atomic<bool> abandoned_{false};
  std::atomic<const std::atomic<bool>*> stop_flag_{nullptr};
};

}  // namespace qn::download
