#include "core/blocks_read_ahead.hpp"

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qn {
namespace {

// Blocks small enough to stay in the processor's cache between the read and the work on them.
constexpr std::size_t k_block_bytes = 64 * 1024;
constexpr std::size_t k_blocks = 8;

using BlockRead = std::expected<std::size_t, std::error_code>;

// Blocks pass from the reader to the caller in order around the ring. Each side sleeps while it
// cannot go on and is woken only at a threshold (a full ring is refilled once half of it has been
// taken), so the two threads neither spin nor wake each other for every block.
struct BlockRing {
  std::array<std::vector<char>, k_blocks> blocks;
  std::array<BlockRead, k_blocks> reads{};
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t filled = 0;  // read and not yet handed back
  bool stop = false;

  BlockRing() {
    for (auto& block : blocks) block.resize(k_block_bytes);
  }
};

constexpr std::size_t k_refill_at = k_blocks / 2;

void read_into_ring(platform::File& file, BlockRing& ring) {
  for (std::size_t i = 0;; i = (i + 1) % k_blocks) {
    {
      std::unique_lock lock(ring.mutex);
      if (ring.filled == k_blocks) ring.changed.wait(lock, [&] { return ring.stop || ring.filled <= k_refill_at; });
      if (ring.stop) return;
    }
    ring.reads[i] = file.read_some(ring.blocks[i]);
    const bool last = !ring.reads[i] || *ring.reads[i] == 0;
    std::lock_guard lock(ring.mutex);
    if (++ring.filled == 1) ring.changed.notify_all();
    if (last) return;
  }
}

void hand_back(BlockRing& ring) {
  std::lock_guard lock(ring.mutex);
  if (--ring.filled == k_refill_at) ring.changed.notify_all();
}

std::expected<void, std::error_code> consume_ring(BlockRing& ring,
                                                  const std::function<bool(std::span<const std::byte>)>& consume) {
  for (std::size_t i = 0;; i = (i + 1) % k_blocks) {
    {
      std::unique_lock lock(ring.mutex);
      ring.changed.wait(lock, [&] { return ring.filled > 0; });
    }
    const BlockRead& read = ring.reads[i];
    if (!read) return std::unexpected(read.error());
    if (*read == 0 || !consume(std::as_bytes(std::span(ring.blocks[i]).first(*read)))) return {};
    hand_back(ring);
  }
}

std::expected<void, std::error_code> read_in_this_thread(platform::File& file,
                                                         const std::function<bool(std::span<const std::byte>)>& consume) {
  std::vector<char> block(k_block_bytes);
  for (;;) {
    auto count = file.read_some(block);
    if (!count) return std::unexpected(count.error());
    if (*count == 0 || !consume(std::as_bytes(std::span(block).first(*count)))) return {};
  }
}

}  // namespace

std::expected<void, std::error_code> read_blocks_ahead(platform::File& file,
                                                       const std::function<bool(std::span<const std::byte>)>& consume) {
  BlockRing ring;
  std::jthread reader;
  try {
    reader = std::jthread([&] { read_into_ring(file, ring); });
  } catch (const std::system_error&) {
    return read_in_this_thread(file, consume);
  }
  auto outcome = consume_ring(ring, consume);
  {
    // A reader waiting for free blocks wakes, sees the stop and ends.
    std::lock_guard lock(ring.mutex);
    ring.stop = true;
  }
  ring.changed.notify_all();
  reader.join();
  return outcome;
}

}  // namespace qn
