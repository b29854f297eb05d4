#pragma once
// The bounded channel between a response's reader thread and its consumer: at most four
// blocks wait in it, the reader waits while it is full, and either side may go away first.
// Once the consumer names a file target, the reader writes what it reads there itself and
// sends only the count: the bytes then go from the transfer's buffer to the file on one
// thread, while they are still in that core's cache.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "platform/file.hpp"

namespace qn::download {

struct ReadFailure {
  std::string text;
};

// Bytes the reader wrote to the target, in order after the ones before.
struct Written {
  std::size_t length = 0;
};
// A block that did not fit the target's room; none of it was written.
struct Overrun {};
struct WriteFailure {
  std::error_code error;
};

using ChunkMessage = std::variant<std::string, ReadFailure, Written, Overrun, WriteFailure>;

// Where the reader writes: its own handle of the file, the next offset and the most it may
// still write there. `serialise`, when set, is held around each write.
struct WriteTarget {
  std::shared_ptr<platform::File> file;
  std::uint64_t offset = 0;
  std::uint64_t room = 0;
  std::mutex* serialise = nullptr;
};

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

  // The reader writes every block it reads from now on to `target`. Set before the first
  // block, or after it once `hold_after_first` was called before the reader started.
  void set_target(WriteTarget target);
  // The reader delivers its first block as bytes, then holds the next until the consumer
  // sets a target or declines to (`decline_target`), so no block is left unwritten between
  // written ones.
  void hold_after_first();
  void decline_target();

  // The reader's side of a block: waits while a target is still to be decided, then holds
  // the write lock, so the receiver's abandon waits for a write under way and none follows
  // it. `target` is null when the block goes as bytes; `gone` when the receiver left.
  struct Delivery {
    std::unique_lock<std::mutex> write_lock;
    WriteTarget* target = nullptr;
    bool gone = false;
  };
  Delivery begin_delivery();

  // The receiver is gone: a waiting or later send returns false at once, and once this
  // returns the reader writes nothing more.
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
  enum class TargetState { none, held, decided } target_state_ = TargetState::none;
  bool first_delivered_ = false;
  std::mutex write_mutex_;  // held by the reader around each write to the target
  std::optional<WriteTarget> target_;  // guarded by write_mutex_
  std::atomic<bool> abandoned_{false};
  std::atomic<const std::atomic<bool>*> stop_flag_{nullptr};
};

}  // namespace qn::download
