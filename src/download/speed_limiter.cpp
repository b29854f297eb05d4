#include "download/speed_limiter.hpp"

#include <algorithm>
#include <mutex>

namespace qn::download {

Result<void> pace_block(DownloadState& state, std::size_t length, std::chrono::milliseconds slice) {
  using Clock = std::chrono::steady_clock;
  const std::uint64_t limit = state.limit.load();
  if (limit == 0) return {};
  Clock::time_point deadline;
  const auto now = Clock::now();
  {
    std::lock_guard lock(state.limiter_mutex);
    const auto base = state.limiter.value_or(now);
    const auto share = std::chrono::duration<double>(static_cast<double>(length) / static_cast<double>(limit));
    deadline = std::max(now, base) + std::chrono::duration_cast<Clock::duration>(share);
    state.limiter = deadline;
  }
  const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
  if (wait <= std::chrono::nanoseconds::zero()) return {};
  return sleep_cancellable(state, wait, slice);
}

}  // namespace qn::download
