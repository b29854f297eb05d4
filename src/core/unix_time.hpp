#pragma once
// Whole seconds since 1970-01-01 UTC, as the stored records keep time.
#include <chrono>
#include <cstdint>

namespace qn {

// A clock set before 1970 gives 0.
inline std::uint64_t unix_time_now() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace qn
