#include "core/blocks_read_ahead.hpp"

#include <array>
#include <atomic>
#include <semaphore>
#include <thread>
#include <vector>

namespace qn {
namespace {

// Blocks small enough to stay in the processor's cache between the read and the work on them.
constexpr std::size_t k_block_bytes = 64 * 1024;
constexpr std::size_t k_blocks = 8;

using BlockRead = std::expected<std::size_t, std::error_code>;

// Blocks pass from the reader to the caller through `filled` and back through `free`.
struct BlockRing {
  std::array<std::vector<std::byte>, k_blocks> blocks;
  std::array<BlockRead, k_blocks> reads{};
  std::counting_semaphore<> free{k_blocks};
  std::counting_semaphore<> filled{0};
  std::atomic<bool> stop{false};

  BlockRing() {
    for (auto& block : blocks) block.resize(k_block_bytes);
  }
};

void read_into_ring(platform::InputFile& file, BlockRing& ring) {
  for (std::size_t i = 0;; i = (i + 1) % k_blocks) {
    ring.free.acquire();
    if (ring.stop) return;
    ring.reads[i] = file.read(ring.blocks[i]);
    const bool last = !ring.reads[i] || *ring.reads[i] == 0;
    ring.filled.release();
    if (last) return;
  }
}

std::expected<void, std::error_code> consume_ring(BlockRing& ring,
                                                  const std::function<bool(std::span<const std::byte>)>& consume) {
  for (std::size_t i = 0;; i = (i + 1) % k_blocks) {
    ring.filled.acquire();
    const BlockRead& read = ring.reads[i];
    if (!read) return std::unexpected(read.error());
    if (*read == 0 || !consume(std::span(ring.blocks[i]).first(*read))) return {};
    ring.free.release();
  }
}

std::expected<void, std::error_code> read_in_this_thread(platform::InputFile& file,
                                                         const std::function<bool(std::span<const std::byte>)>& consume) {
  std::vector<std::byte> block(k_block_bytes);
  for (;;) {
    auto count = file.read(block);
    if (!count) return std::unexpected(count.error());
    if (*count == 0 || !consume(std::span(block).first(*count))) return {};
  }
}

}  // namespace

std::expected<void, std::error_code> read_blocks_ahead(platform::InputFile& file,
                                                       const std::function<bool(std::span<const std::byte>)>& consume) {
  BlockRing ring;
  std::jthread reader;
  try {
    reader = std::jthread([&] { read_into_ring(file, ring); });
  } catch (const std::system_error&) {
    return read_in_this_thread(file, consume);
  }
  auto outcome = consume_ring(ring, consume);
  // A reader waiting for a free block wakes, sees the stop and ends.
  ring.stop = true;
  ring.free.release();
  reader.join();
  return outcome;
}

}  // namespace qn
