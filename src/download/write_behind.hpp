#pragma once
// Flushing a part file while it is being written. A finished part file is flushed before its
// rename, and a segmented attempt flushes before it saves the table that vouches for the
// bytes; left to the end, that one flush writes the whole package and holds up the finish for
// as long as the disk needs. A thread of its own flushes the file each time enough new bytes
// have been written, so the final flush finds little left. It only adds flushes: the final
// one stays where it was, and a background failure is handed to it.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/file.hpp"

namespace qn::download {

inline constexpr std::uint64_t k_write_behind_step = 16ull * 1024 * 1024;

class WriteBehind {
 public:
  using Flush = std::function<platform::OsResult<void>()>;

  // Flushes through a duplicate handle of its own, so a flush under way never touches a
  // handle that was closed. Without a duplicate it does nothing.
  explicit WriteBehind(const platform::File& file, std::uint64_t step = k_write_behind_step);
  WriteBehind(Flush flush, std::uint64_t step);
  // Never waits: a flush under way ends on its own thread.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // `length` more bytes are written. The flushing thread starts with the first full step.
  void wrote(std::uint64_t length);

  // Waits for a flush under way and stops the thread. The first failure of a background
  // flush comes back here: the caller treats it as its own flush failing, since after a failed
  // flush the next one may have nothing left to report.
  platform::OsResult<void> finish();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace qn::download
